// A test run's presentation step in the real windows. `pressToNextPicture`:
// from the subject's press on the picture until the next record's picture is
// painted, loaded from its file (the buffer off), and the gap between that
// paint and the clock reading that starts the record's time.
// `fillBuffer`: one image buffer batch decoded in parallel, against decoding
// the same files one by one on one core, and the memory it takes.
// `pressToBufferedPicture`: the same press when the next picture is a hit in
// the buffer. `pacedRun`: a whole run of 12 MP pictures with the subject
// pressing at a steady pace, buffer off or on, batch boundaries included.
#include "benchmain.h"
#include "benchsupport.h"
#include "app/mainform.h"
#include "app/windows.h"
#include "common/allocator.h"
#include "common/dialogs.h"
#include "pictures/pictureloader.h"
#include "settings/optionsform.h"
#include "presentation/pictureview.h"
#include "testrun/runahead.h"
#include "testrun/runclock.h"
#include "testrun/runform.h"
#include "testrun/runlog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

class NoDialogs : public Dialogs {
public:
    bool confirm(QWidget*, const QString&) override { return false; }
    int exec(QDialog&) override { return QDialog::Rejected; }
    bool openDocument(const QString&) override { return false; }
    QStringList openFiles(QWidget*, const FileRequest&) override { return {}; }
    QString saveFile(QWidget*, const FileRequest&) override { return {}; }
    bool print(QWidget*, QPrinter&) override { return false; }
};

// The real clock, noting when it is read.
class NotingClock : public RunClock {
public:
    double timeOfDay() override
    {
        reads.push_back(Clock::now());
        return real_.timeOfDay();
    }
    qint64 monotonicMs() override { return real_.monotonicMs(); }
    double timeOfDayAt(qint64 mono) override
    {
        reads.push_back(Clock::now());
        return real_.timeOfDayAt(mono);
    }
    QDateTime dateTime() override { return real_.dateTime(); }
    std::vector<Clock::time_point> reads;

private:
    SteadyRunClock real_;
};

// `count` different JPEGs of a size (eight unless asked), made once per
// program run.
QStringList jpegs(QSize size, int count = 8)
{
    static QTemporaryDir dir;
    static std::map<std::pair<int, int>, QStringList> made;
    QStringList& files = made[{size.width(), size.height()}];
    for (int i = int(files.size()); i < count; ++i) {
        files << dir.filePath(QStringLiteral("p%1x%2-%3.jpg").arg(size.width()).arg(size.height()).arg(i));
        writeJpeg(files.last(), size, i + 1);
    }
    return files.mid(0, count);
}


// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
double statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble();
    return 0;
}

// Starts the resident-memory high-water mark afresh.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The windows in a scratch program folder, the run window shown at 1920 x
// 1080, over a list of `records` records whose pictures cycle through `files`.
struct RunWindows {
    RunWindows(const QStringList& files, int records, bool buffer, int bufferSize = 10)
    {
        createWindows(dialogs, dir.path() + QLatin1Char('/'));
        OptionsForm->bufferCheckBox->setChecked(buffer);
        OptionsForm->bufferSize->setValue(bufferSize);
        std::vector<GridRow> rows{{"Image", "Label", "Filename", "Reaction time"}};
        for (int n = 1; n <= records; ++n)
            rows.push_back({QString::number(n), QStringLiteral("label"), files[n % files.size()], QString()});
        rows.push_back({});
        MainForm->ImageList->setAllRows(std::move(rows));
        auto owned = std::make_unique<NotingClock>();
        clock = owned.get();
        RunForm->setClock(std::move(owned));
        RunForm->setWindowState(Qt::WindowNoState);
        RunForm->setGeometry(0, 0, 1920, 1080);
        RunForm->show();
        QApplication::processEvents();
        QObject::connect(RunForm->Image1, &PictureView::painted, [this] { paints.push_back(Clock::now()); });
    }
    ~RunWindows()
    {
        RunForm->hide();
        destroyWindows();
    }

    // Presses on the picture `count` times; figures into the state.
    void presses(benchmark::State& state)
    {
        const QPointF centre = RunForm->Image1->rect().center();
        const QPointF global = RunForm->Image1->mapToGlobal(centre);
        std::vector<double> latencies, gaps;
        for (auto _ : state) {
            QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            paints.clear();
            const Clock::time_point start = Clock::now();
            QApplication::sendEvent(RunForm->Image1, &press);
            if (paints.empty()) {
                state.SkipWithError("the next picture was not painted during the press");
                return;
            }
            const double seconds = std::chrono::duration<double>(paints.back() - start).count();
            state.SetIterationTime(seconds);
            latencies.push_back(seconds * 1e3);
            gaps.push_back(std::chrono::duration<double, std::micro>(clock->reads.back() - paints.back()).count());
            QApplication::sendEvent(RunForm->Image1, &release);
            QApplication::processEvents();
        }
        state.counters["median_ms"] = percentile(latencies, 0.5);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["gap_median_us"] = percentile(gaps, 0.5);
        state.counters["gap_max_us"] = percentile(gaps, 1.0);
    }

    QTemporaryDir dir;
    NoDialogs dialogs;
    NotingClock* clock = nullptr;
    std::vector<Clock::time_point> paints;
};

constexpr int kPresses = 200;

void pressToNextPicture(benchmark::State& state)
{
    RunWindows run(jpegs({int(state.range(0)), int(state.range(1))}), kPresses + 1, false);
    MainForm->ShowCurrentImage();
    QApplication::processEvents();
    run.presses(state);
}

// The same presses on 1024 x 768 pictures as a real run makes them, started
// and ended as RunTest does, with the run log (range 1) or without it
// (range 0), so the difference is what writing each visit's line costs the
// press-to-picture path.
void pressWithRunLog(benchmark::State& state)
{
    RunWindows run(jpegs({1024, 768}), kPresses + 1, false);
    ResultsLog->setFolder(run.dir.filePath(QStringLiteral("results")));
    RunForm->setRunListener(state.range(0) ? ResultsLog : nullptr);
    RunForm->beginRun(run.dir.filePath(QStringLiteral("bench.csv")));
    MainForm->ShowCurrentImage();
    QApplication::processEvents();
    run.presses(state);
    RunForm->endRun();
    if (state.range(0) && ResultsLog->failed())
        state.SkipWithError(qPrintable(ResultsLog->summary()));
}

void pressToBufferedPicture(benchmark::State& state)
{
    // One batch of 255 holds every record the presses reach.
    RunWindows run(jpegs({4000, 3000}), kPresses + 1, true, 255);
    MainForm->ShowCurrentImage();
    QApplication::processEvents();
    if (RunForm->BufferedFiles.size() != 201) {
        state.SkipWithError("the batch did not take every record");
        return;
    }
    run.presses(state);
}

void fillBuffer(benchmark::State& state)
{
    const int batch = int(state.range(0));
    const QStringList files = jpegs({4000, 3000});
    RunWindows run(files, batch, true, batch);
    const QSize display = RunForm->displaySize();
    double sequential = 0, parallel = 0, perPicture = 0, firstPicture = 0;
    for (auto _ : state) {
        RunForm->BufferedPictures.clear();
        RunForm->BufferedFiles.clear();
        RunForm->BufferedStamps.clear();
        RunForm->setPicture(QImage());
        MainForm->ImageList->selectRow(1);
        const double before = statusKb("VmRSS");
        resetPeakMemory();
        const Clock::time_point start = Clock::now();
        MainForm->FillImageBuffer();
        firstPicture = std::max(firstPicture, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        MainForm->FillRestOfImageBuffer();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        perPicture = std::max(perPicture, (statusKb("VmHWM") - before) / 1024 / batch);
        state.SetIterationTime(seconds);
        parallel += seconds;
        if (RunForm->BufferedPictures.size() != batch) {
            state.SkipWithError("the batch is incomplete");
            return;
        }

        // The same files decoded one after another on one core: on a thread
        // of Qt's pool, where Qt's own scaling and conversion stay on it too.
        // The pictures are kept, as the buffer keeps them, so that neither
        // way reuses the memory of the picture before.
        RunForm->BufferedPictures.clear();
        double alone = 0;
        QList<QImage> kept;
        QThreadPool::globalInstance()->start([&] {
            const Clock::time_point from = Clock::now();
            for (int n = 1; n <= batch; ++n)
                kept << screenReady(loadPicture(files[n % files.size()], display).image);
            alone = std::chrono::duration<double>(Clock::now() - from).count();
        });
        QThreadPool::globalInstance()->waitForDone();
        kept.clear();
        sequential += alone;
    }
    const double cores = QThread::idealThreadCount();
    state.counters["sequential_ms"] = sequential * 1e3 / double(state.iterations());
    state.counters["vs_sequential_per_core"] = parallel / (sequential / cores);
    state.counters["peak_MB_per_picture"] = perPicture;
    // What the subject waits for at the miss: the batch's first picture.
    state.counters["first_picture_max_ms"] = firstPicture;
    state.counters["area_width"] = display.width();
    state.counters["area_height"] = display.height();
}
// Lets the program run its event loop until `until`, as it does while the
// subject looks at the picture.
void idleUntil(Clock::time_point until)
{
    while (Clock::now() < until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        QEventLoop loop;
        QTimer::singleShot(int(std::max<long long>(1, left)), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// A run of 201 records over 12 MP JPEGs; the subject presses `range(0)` ms
// after each picture appears; the buffer off (range(1) 0) or on at size
// range(1). `range(2)` different files (twenty, or more than a batch of
// 100 holds) repeat down the list: a batch decodes and holds one picture per
// record all the same, so every batch of 10 is a miss as in a list of all
// different files, and no two records in a row share a file. With twenty
// files a batch of 100 holds them all and is never missed again; with 120
// the press at record 101 meets the next batch. Work the program does on its
// GUI thread past the moment of the press (the rest of a batch, say) counts
// as waiting.
void pacedRun(benchmark::State& state)
{
    const int interval = int(state.range(0));
    const int bufferSize = int(state.range(1));
    const bool buffer = bufferSize > 0;
    const QStringList files = jpegs({4000, 3000}, int(state.range(2)));
    RunWindows run(files, kPresses + 1, buffer, std::max(1, bufferSize));
    QApplication::processEvents();
    // As Run Test does: the run's first picture is loaded while the window
    // is still closed (as every run finds it: before the first run it has
    // never been open, after a run it is closed), then the window opens.
    RunForm->hide();
    QApplication::processEvents();
    const double before = statusKb("VmRSS");
    resetPeakMemory();
    MainForm->ShowCurrentImage();
    RunForm->show();
    QApplication::processEvents();
    const QPointF centre = RunForm->Image1->rect().center();
    const QPointF global = RunForm->Image1->mapToGlobal(centre);
    std::vector<double> latencies;
    double worst = 0, busy = 0;
    int worstAt = 0;
    Clock::time_point next = Clock::now() + std::chrono::milliseconds(interval);
    for (auto _ : state) {
        idleUntil(next);
        QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        run.paints.clear();
        const Clock::time_point start = Clock::now();
        QApplication::sendEvent(RunForm->Image1, &press);
        if (run.paints.empty()) {
            state.SkipWithError("the next picture was not painted during the press");
            return;
        }
        // The subject presses `interval` after the picture appeared; work
        // the program did on its GUI thread past that moment kept the press
        // waiting and counts.
        const double ms = std::chrono::duration<double, std::milli>(run.paints.front() - start).count() + busy;
        next = run.paints.front() + std::chrono::milliseconds(interval);
        busy = std::max(0.0, std::chrono::duration<double, std::milli>(Clock::now() - next).count());
        state.SetIterationTime(ms / 1e3);
        latencies.push_back(ms);
        if (ms > worst) {
            worst = ms;
            worstAt = int(latencies.size());
        }
        QApplication::sendEvent(RunForm->Image1, &release);
    }
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["max_ms"] = worst;
    state.counters["max_at_press"] = worstAt;
    state.counters["rss_before_MB"] = before / 1024;
    state.counters["peak_rss_MB"] = statusKb("VmHWM") / 1024;
    state.counters["area_width"] = RunForm->Image1->width();
    state.counters["area_height"] = RunForm->Image1->height();
    // Pictures taken from the work done ahead, of these those still being
    // decoded at the press, and pictures decoded at the press.
    const ahead::AheadCounts& counts =
        buffer ? RunForm->ahead().stager().counts() : RunForm->ahead().preparer().counts();
    state.counters["ahead_used"] = counts.used;
    state.counters["ahead_waited"] = counts.waited;
    state.counters["loaded_at_press"] = counts.loadedNow;
}
// The floor for pacedRun: a plain Qt window at the same size that holds
// `range(1)` pictures (at least one) of the same files, read by Qt's reader
// told the fitted size and kept as pixmaps, and shows the next one when
// pressed, at the same pace and timed the same way. No list, no clock, no
// decoding during the run: what any Qt program needs to put a picture up.
class FloorWindow : public QWidget {
public:
    std::vector<QPixmap> pictures;
    size_t current = 0;
    std::vector<Clock::time_point> paints;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        current = (current + 1) % pictures.size();
        repaint();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (pictures.empty())
            return;
        const QPixmap& p = pictures[current];
        painter.drawPixmap((width() - p.width()) / 2, (height() - p.height()) / 2, p);
        paints.push_back(Clock::now());
    }
};

void pacedFloor(benchmark::State& state)
{
    const int interval = int(state.range(0));
    const int held = std::max(1, int(state.range(1)));
    const QStringList files = jpegs({4000, 3000}, 20);
    FloorWindow window;
    window.setGeometry(0, 0, 1920, 1080);
    window.show();
    QApplication::processEvents();
    const double before = statusKb("VmRSS");
    resetPeakMemory();
    for (int n = 0; n < held; ++n) {
        QImageReader reader(files[n % files.size()]);
        reader.setScaledSize(fitRect(reader.size(), window.size()).size());
        window.pictures.push_back(QPixmap::fromImage(reader.read()));
    }
    window.repaint();
    const QPointF centre = window.rect().center();
    std::vector<double> latencies;
    Clock::time_point next = Clock::now() + std::chrono::milliseconds(interval);
    for (auto _ : state) {
        idleUntil(next);
        QMouseEvent press(QEvent::MouseButtonPress, centre, window.mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        window.paints.clear();
        const Clock::time_point start = Clock::now();
        QApplication::sendEvent(&window, &press);
        if (window.paints.empty()) {
            state.SkipWithError("the next picture was not painted during the press");
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(window.paints.front() - start).count();
        next = window.paints.front() + std::chrono::milliseconds(interval);
        state.SetIterationTime(ms / 1e3);
        latencies.push_back(ms);
    }
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["max_ms"] = percentile(latencies, 1.0);
    state.counters["rss_before_MB"] = before / 1024;
    state.counters["peak_rss_MB"] = statusKb("VmHWM") / 1024;
}
} // namespace

BENCHMARK(pacedFloor)
    ->ArgNames({"press_every_ms", "held"})
    ->Args({150, 0})
    ->Args({150, 10})
    ->Args({150, 100})
    ->Iterations(kPresses)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(pacedRun)
    ->ArgNames({"press_every_ms", "buffer", "files"})
    ->Args({500, 0, 20})
    ->Args({500, 10, 20})
    ->Args({150, 0, 20})
    ->Args({150, 10, 20})
    ->Args({150, 100, 20})
    ->Args({150, 100, 120})
    ->Args({100, 0, 20})
    ->Args({100, 10, 20})
    ->Iterations(kPresses)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(pressToNextPicture)
    ->Args({1024, 768})
    ->Args({4000, 3000})
    ->Iterations(kPresses)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(pressWithRunLog)->Arg(0)->Arg(1)->Iterations(kPresses)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(fillBuffer)->Arg(10)->Arg(255)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pressToBufferedPicture)->Iterations(kPresses)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // As the program starts.
    allocator::keepPicturesApart();
    return runBenchmarks(argc, argv);
}
