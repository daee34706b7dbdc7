// The run log's share of the press-to-next-picture path. `visitEnded/P`:
// what the run waits for, formatting one line and appending it to the file
// (its sync to the disk follows on the log's own thread), with P ms between
// visits (0: back to back; a subject takes hundreds). `syncedInline`: the
// same line written and then forced to disk (fdatasync) before returning,
// the cost the run would pay for waiting on the disk. `formatLine`: the
// formatting alone. The files go to a scratch folder on the disk that holds
// the user's data folder unless FLICKMARROW_BENCH_RESULTS names another.
#include "testrun/runlog.h"

#include "benchsupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

runevents::Visit sampleVisit(int n)
{
    runevents::Visit v;
    v.record = QString::number(n);
    v.row = n;
    v.label = QStringLiteral("condition A, \"bright\"");
    v.file = QStringLiteral("/home/lab/experiments/2026/pictures/set-04/p%1.jpg").arg(n);
    v.shown = true;
    v.response = runevents::Response::Press;
    v.reactionText = QStringLiteral("0.%1").arg(300 + n % 500);
    v.onsetMs = qint64(n) * 1'200;
    v.responseMs = *v.onsetMs + 300 + n % 500;
    v.bufferHit = n % 10 != 0;
    return v;
}

QDateTime start()
{
    return QDateTime(QDate(2026, 12, 16), QTime(10, 15, 2, 120), QTimeZone(3600));
}


QString scratchParent()
{
    const QString chosen = qEnvironmentVariable("FLICKMARROW_BENCH_RESULTS");
    if (!chosen.isEmpty())
        return chosen;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(data);
    return data;
}

void visitEnded(benchmark::State& state)
{
    QTemporaryDir dir(scratchParent() + QStringLiteral("/flickmarrow-bench-XXXXXX"));
    RunLog log(dir.path());
    log.runStarted(start(), QStringLiteral("/home/lab/lists/demo.csv"));
    std::vector<double> micros;
    int n = 0;
    const auto pause = std::chrono::milliseconds(state.range(0));
    for (auto _ : state) {
        const runevents::Visit v = sampleVisit(++n);
        const Clock::time_point t0 = Clock::now();
        log.visitEnded(v);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
        std::this_thread::sleep_for(pause);
    }
    log.runEnded();
    if (log.failed())
        state.SkipWithError(qPrintable(log.summary()));
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = percentile(micros, 1.0);
}

void syncedInline(benchmark::State& state)
{
    QTemporaryDir dir(scratchParent() + QStringLiteral("/flickmarrow-bench-XXXXXX"));
    const int fd = ::open(QFile::encodeName(dir.filePath(QStringLiteral("log.csv"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    const QString runStart = runlog::isoTime(start());
    std::vector<double> micros;
    int n = 0;
    bool ok = fd >= 0;
    for (auto _ : state) {
        const runevents::Visit v = sampleVisit(++n);
        const Clock::time_point t0 = Clock::now();
        const QByteArray line = runlog::line(runStart, v);
        ok = ok && ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fdatasync(fd) == 0;
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        state.SkipWithError("could not write the file");
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = percentile(micros, 1.0);
}

void formatLine(benchmark::State& state)
{
    const QString runStart = runlog::isoTime(start());
    const runevents::Visit v = sampleVisit(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(runlog::line(runStart, v));
}

} // namespace

BENCHMARK(visitEnded)->Arg(0)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(visitEnded)->Arg(20)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(syncedInline)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(formatLine)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
