// Presenting the next picture of a test run: from the subject's press on the
// picture until the next record's picture is painted (the picture loaded from
// its file, the buffer off), and the gap between that paint and the clock
// reading that starts the record's time.
#include "app/mainform.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "testrun/pictureview.h"
#include "testrun/runclock.h"
#include "testrun/runform.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
    std::vector<Clock::time_point> reads;

private:
    SteadyRunClock real_;
};

// A photograph-like JPEG: smooth colour fields with fine noise, which costs
// the decoder about what a real photograph does.
void writeJpeg(const QString& path, QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor::fromHsv(seed * 70 % 360, 160, 220));
    g.setColorAt(1, QColor::fromHsv((seed * 70 + 150) % 360, 200, 90));
    p.fillRect(image.rect(), g);
    p.end();
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(random.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    image.save(path, "JPG", 90);
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

void pressToNextPicture(benchmark::State& state)
{
    const QSize pictureSize(int(state.range(0)), int(state.range(1)));
    const int presses = 200;
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        writeJpeg(files.last(), pictureSize, i + 1);
    }
    NoDialogs dialogs;
    createWindows(dialogs, dir.path() + QLatin1Char('/'));
    std::vector<GridRow> rows{{"Image", "Label", "Filename", "Reaction time"}};
    for (int n = 1; n <= presses + 1; ++n)
        rows.push_back({QString::number(n), QStringLiteral("label"), files[n % files.size()], QString()});
    rows.push_back({});
    MainForm->ImageList->setAllRows(std::move(rows));

    auto clock = std::make_unique<NotingClock>();
    NotingClock* noted = clock.get();
    RunForm->setClock(std::move(clock));
    RunForm->setWindowState(Qt::WindowNoState);
    RunForm->setGeometry(0, 0, 1920, 1080);
    RunForm->show();
    QApplication::processEvents();
    MainForm->ShowCurrentImage();
    QApplication::processEvents();

    std::vector<Clock::time_point> paints;
    QObject::connect(RunForm->Image1, &PictureView::painted, [&paints] { paints.push_back(Clock::now()); });
    const QPointF centre = RunForm->Image1->rect().center();
    std::vector<double> latencies, gaps;
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, centre, RunForm->Image1->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, RunForm->Image1->mapToGlobal(centre),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        paints.clear();
        const Clock::time_point start = Clock::now();
        QApplication::sendEvent(RunForm->Image1, &press);
        if (paints.empty()) {
            state.SkipWithError("the next picture was not painted during the press");
            break;
        }
        const double seconds = std::chrono::duration<double>(paints.back() - start).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1e3);
        gaps.push_back(std::chrono::duration<double, std::micro>(noted->reads.back() - paints.back()).count());
        QApplication::sendEvent(RunForm->Image1, &release);
        QApplication::processEvents();
    }
    if (!latencies.empty()) {
        state.counters["median_ms"] = percentile(latencies, 0.5);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["gap_median_us"] = percentile(gaps, 0.5);
        state.counters["gap_max_us"] = percentile(gaps, 1.0);
    }
    RunForm->hide();
    destroyWindows();
}
} // namespace

BENCHMARK(pressToNextPicture)
    ->Args({1024, 768})
    ->Args({4000, 3000})
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
