// How soon an onset marker leaves: from the presentation report to the byte written, and to the byte read on a pseudo-terminal's master.
//
// `markerAfterOnsetReport`: the run's timing takes an onset report (as a
// presenter emits it), the markers write the record's code on the real
// serial port (a pseudo-terminal's slave), and a thread of the bench blocked
// on the master reads it, as a trigger box's USB chip would take it.
// `written_*` is report → write returned (the log's marker_us − onset_us
// when the report is the onset), `read_*` report → byte read on the master.
// `qserialportWriteFlush`: for comparison, QSerialPort::write then flush()
// on the same port, from the call to the byte read.
#include "benchmain.h"
#include "benchsupport.h"
#include "testrun/onsetmarkers.h"
#include "testrun/ptypair.h"
#include "testrun/runclock.h"
#include "testrun/runtiming.h"

#include <QSerialPort>

#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

// Reads the master on a thread of its own and notes when each byte came.
class MasterReader {
public:
    explicit MasterReader(int master)
        : master_(master), thread_([this] { run(); })
    {
    }
    ~MasterReader()
    {
        stop_ = true;
        thread_.join();
    }
    // Waits until `n` bytes have come; the moment the n-th came.
    qint64 waitFor(size_t n)
    {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (arrivals_.size() >= n)
                    return arrivals_[n - 1];
            }
            std::this_thread::yield();
        }
    }

private:
    void run()
    {
        unsigned char buffer[256];
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            const qint64 at = PtyPair::monotonicUs();
            std::lock_guard lock(mutex_);
            for (ssize_t i = 0; i < n; ++i)
                arrivals_.push_back(at);
        }
    }
    int master_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<qint64> arrivals_;
    std::thread thread_;
};

class OneRecord : public runtiming::RecordTable {
public:
    QString cell(int col, int) const override { return col == 0 ? QStringLiteral("7") : QString(); }
    void setTime(int, const QString&) override {}
};

// Reports each presentation when the bench says.
class ReportingPresenter : public presentation::Presenter {
public:
    presentation::Method method() const override { return presentation::Method::Present; }
    void present(quint64 id) override { last = id; }
    void report(qint64 monoUs)
    {
        presentation::Onset onset;
        onset.method = presentation::Method::Present;
        onset.monoUs = monoUs;
        emit presented(last, onset);
    }
    quint64 last = 0;
};

class MarkerTimes : public runevents::Listener {
public:
    void runStarted(const QDateTime&, const QString&) override {}
    void visitEnded(const runevents::Visit& v) override
    {
        writtenUs = v.markerUs && v.onsetUs ? std::optional<qint64>(*v.markerUs - *v.onsetUs) : std::nullopt;
    }
    void runEnded() override {}
    std::optional<qint64> writtenUs;
};

void markerAfterOnsetReport(benchmark::State& state)
{
    PtyPair pty;
    SerialMarkerPort port;
    if (!pty.isOpen() || !port.open(pty.slavePath(), 115200).isEmpty()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    MasterReader reader(pty.master());
    OnsetMarkers markers(port, RunProtocol{});
    OneRecord table;
    RunTiming timing(table, std::make_unique<SteadyRunClock>());
    ReportingPresenter presenter;
    timing.setPresenters(&presenter, &presenter);
    MarkerTimes times;
    timing.setListener(&times);
    timing.setMarkers(&markers);
    timing.beginRun(QString());
    std::vector<double> written, read;
    size_t n = 0;
    for (auto _ : state) {
        timing.beginVisit(1);
        timing.pictureLoaded(false, false);
        timing.present(true);
        const qint64 reported = PtyPair::monotonicUs();
        presenter.report(reported);
        const qint64 arrived = reader.waitFor(++n);
        timing.press(quint64(PtyPair::monotonicUs() / 1000));
        if (!times.writtenUs) {
            state.SkipWithError("no marker written");
            return;
        }
        written.push_back(double(*times.writtenUs));
        read.push_back(double(arrived - reported));
        state.SetIterationTime(double(arrived - reported) / 1e6);
    }
    timing.setMarkers(nullptr);
    state.counters["written_median_us"] = percentile(written, 0.5);
    state.counters["written_p99_us"] = percentile(written, 0.99);
    state.counters["read_median_us"] = percentile(read, 0.5);
    state.counters["read_p99_us"] = percentile(read, 0.99);
}

void qserialportWriteFlush(benchmark::State& state)
{
    PtyPair pty;
    QSerialPort port;
    port.setPortName(pty.slavePath());
    port.setBaudRate(115200);
    if (!pty.isOpen() || !port.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    MasterReader reader(pty.master());
    std::vector<double> written, read;
    size_t n = 0;
    for (auto _ : state) {
        const qint64 called = PtyPair::monotonicUs();
        port.write(QByteArray(1, '\7'));
        port.flush();
        written.push_back(double(PtyPair::monotonicUs() - called));
        const qint64 arrived = reader.waitFor(++n);
        read.push_back(double(arrived - called));
        state.SetIterationTime(double(arrived - called) / 1e6);
    }
    state.counters["written_median_us"] = percentile(written, 0.5);
    state.counters["written_p99_us"] = percentile(written, 0.99);
    state.counters["read_median_us"] = percentile(read, 0.5);
    state.counters["read_p99_us"] = percentile(read, 0.99);
}

} // namespace

BENCHMARK(markerAfterOnsetReport)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(qserialportWriteFlush)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
