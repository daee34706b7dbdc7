// How late a press is handled, against the moment the window system stamped
// it: `pressWhileIdle` with nothing else to do, `pressWhileDecoding` while the
// GUI thread decodes a 12-megapixel JPEG to the screen's size (as a run does
// when the buffer is off). The second figure is the error the time stamp
// removes from a reaction time: a press handled late still counts from when
// it was made. (A run decodes ahead, so a press seldom waits that long now;
// it still does when it comes before the work ahead is done.)
#include "benchmain.h"
#include "benchsupport.h"
#include "pictures/pictureloader.h"
#include "testrun/runclock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Notes when each press arrives, on the monotonic clock the stamps use.
class PressTarget : public QWidget {
public:
    std::vector<qint64> handledMs;
    std::vector<quint64> stamps;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        handledMs.push_back(source.monotonicMs());
        stamps.push_back(event->timestamp());
    }

private:
    SystemTimeSource source;
};

QString photo12Mp()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    if (!QFile::exists(path))
        writeJpeg(path, QSize(4000, 3000), 7);
    return path;
}

// One press per iteration, stamped as it is queued; `work` runs on the GUI
// thread before the queue is served.
void pressLatency(benchmark::State& state, const std::function<void()>& work)
{
    PressTarget target;
    target.resize(200, 200);
    SystemTimeSource source;
    std::vector<double> gaps;
    for (auto _ : state) {
        auto* press = new QMouseEvent(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100), Qt::LeftButton,
                                      Qt::LeftButton, Qt::NoModifier);
        press->setTimestamp(quint64(quint32(source.monotonicMs())));
        QCoreApplication::postEvent(&target, press);
        work();
        QCoreApplication::sendPostedEvents(&target);
        const std::optional<qint64> age = runclock::eventAge(target.handledMs.back(), target.stamps.back());
        if (!age) {
            state.SkipWithError("stamp not taken for one of the monotonic clock");
            return;
        }
        gaps.push_back(double(*age));
        state.SetIterationTime(double(*age) / 1e3);
    }
    state.counters["median_ms"] = percentile(gaps, 0.5);
    state.counters["p99_ms"] = percentile(gaps, 0.99);
}

void pressWhileIdle(benchmark::State& state)
{
    pressLatency(state, [] {});
}

void pressWhileDecoding(benchmark::State& state)
{
    const QString file = photo12Mp();
    pressLatency(state, [&] { benchmark::DoNotOptimize(loadPicture(file, QSize(1920, 1080))); });
}

} // namespace

BENCHMARK(pressWhileIdle)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pressWhileDecoding)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
