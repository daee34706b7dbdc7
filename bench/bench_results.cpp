// Opening and merging large run logs: the results window, its threshold, and Merge Results.
// Logs made here by the run log's own line writer: N records of L labels
// (every 20th record not shown, every 7th left by End), the columns the
// program writes. `readLog/N/L`: the file read and summed up
// (runresults::readLog, summarize). `openWindow/N/L`: the real results
// window opened through resultscommands::show (offscreen), drawn once, and
// closed. `threshold/N/L`: one step of the threshold box in that window,
// the table and the plot drawn again. `merge/K`: Merge Results' two passes
// over K logs of 10^6 records, the table written through atomicfile.
// Files go to FLICKMARROW_BENCH_RESULTS or a scratch folder under /tmp.
#include "benchmain.h"

#include "common/atomicfile.h"
#include "results/mergelogs.h"
#include "results/resultscommands.h"
#include "results/resultsform.h"
#include "results/runresults.h"
#include "support/scripteddialogs.h"
#include "testrun/runlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSpinBox>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

QString scratch()
{
    const QString chosen = qEnvironmentVariable("FLICKMARROW_BENCH_RESULTS");
    const QString folder = (chosen.isEmpty() ? QDir::tempPath() : chosen) + QStringLiteral("/flickmarrow_bench_results");
    QDir().mkpath(folder);
    return folder;
}

// A run log of `records` lines over `labels` labels, made once per size.
QString logFile(int records, int labels, int seed = 0)
{
    // Each seed a run of its own (its own start), as merging takes each run once.
    const QString path = QStringLiteral("%1/log_%2_%3_run%4.csv").arg(scratch()).arg(records).arg(labels).arg(seed);
    if (QFileInfo(path).size() > 0)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const QString start = runlog::isoTime(QDateTime(QDate(2026, 12, 16), QTime(10, 15, 2, 120), QTimeZone(3600)).addSecs(seed));
    QByteArray piece = runlog::header();
    for (int n = 1; n <= records; ++n) {
        runevents::Visit v;
        v.record = QString::number(n);
        v.row = n;
        v.label = QStringLiteral("condition %1").arg((n * 7919 + seed) % labels);
        v.file = QStringLiteral("/home/lab/experiments/2026/pictures/p%1.jpg").arg(n % 5000);
        v.shown = n % 20 != 0;
        v.response = n % 7 == 0 ? runevents::Response::End : runevents::Response::Press;
        const int ms = 150 + (n * 37 + seed) % 700;
        v.reactionText = v.shown ? QStringLiteral("0.%1").arg(ms, 3, 10, QLatin1Char('0')) : QString();
        v.onsetMs = qint64(n) * 1'200;
        v.responseMs = *v.onsetMs + ms;
        v.onsetUs = *v.onsetMs * 1000;
        v.responseUs = *v.responseMs * 1000;
        v.bufferHit = n % 10 != 0;
        v.position = n;
        piece += runlog::line(start, v, QStringLiteral("lab-pc1"), QStringLiteral("P07"));
        if (piece.size() > (1 << 20) || n == records) {
            file.write(piece);
            piece.clear();
        }
    }
    return path;
}

void setCounters(benchmark::State& state, const QString& path)
{
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}

void BM_readLog(benchmark::State& state)
{
    const QString path = logFile(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        const runresults::Read read = runresults::readLog(path);
        if (!read.ok())
            state.SkipWithError(qPrintable(read.error));
        benchmark::DoNotOptimize(runresults::summarize(read.log, 100));
    }
    setCounters(state, path);
}

void BM_openWindow(benchmark::State& state)
{
    const QString path = logFile(int(state.range(0)), int(state.range(1)));
    ScriptedDialogs dialogs;
    QWidget main;
    for (auto _ : state) {
        if (!resultscommands::show(&main, dialogs, path).isEmpty())
            state.SkipWithError("not opened");
        TResultsForm* form = resultscommands::openWindow(&main, path);
        benchmark::DoNotOptimize(form->grab());
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    setCounters(state, path);
}

void BM_threshold(benchmark::State& state)
{
    const QString path = logFile(int(state.range(0)), int(state.range(1)));
    ScriptedDialogs dialogs;
    QWidget main;
    resultscommands::show(&main, dialogs, path);
    TResultsForm* form = resultscommands::openWindow(&main, path);
    int value = 100;
    for (auto _ : state) {
        value = value == 100 ? 300 : 100;
        form->thresholdSpin->setValue(value);
        benchmark::DoNotOptimize(form->grab());
    }
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_merge(benchmark::State& state)
{
    QList<mergelogs::Source> logs;
    qint64 bytes = 0;
    for (int k = 0; k < state.range(0); ++k) {
        const QString path = logFile(1'000'000, 100'000, k);
        logs << mergelogs::fileSource(path);
        bytes += QFileInfo(path).size();
    }
    const QString target = scratch() + QStringLiteral("/merged.csv");
    for (auto _ : state) {
        const mergelogs::Merged checked = mergelogs::check(logs);
        mergelogs::Merged merged;
        const bool written = atomicfile::write(target, [&](QIODevice& out) {
            merged = mergelogs::write(logs, checked, out);
            return merged.ok();
        });
        if (!checked.ok() || !written || !checked.skippedLogs.isEmpty())
            state.SkipWithError("not merged");
    }
    state.counters["MB"] = double(bytes) / 1e6;
    QFile::remove(target);
}

} // namespace

BENCHMARK(BM_readLog)->Args({100'000, 10'000})->Args({1'000'000, 100'000})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_openWindow)->Args({100'000, 10'000})->Args({1'000'000, 100'000})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_threshold)->Args({1'000'000, 100'000})->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_merge)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
