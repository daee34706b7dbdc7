// Time from a JPEG file to a picture ready to show at 1920 x 1080: the
// program's loader against Qt's reader asked for the fitted size (which
// lets libjpeg scale in the DCT as the loader does), and against Qt's reader
// at full size followed by smooth scaling. Rates are per CPU second: the
// machine is shared. CPU time is the whole process's, since Qt's smooth
// scaling spreads over its thread pool.
#include "pictures/pictureloader.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <map>
#include <string>

namespace {

const QSize kDisplay(1920, 1080);
const QList<QSize> kSizes{{1024, 768}, {1920, 1080}, {4000, 3000}, {6000, 4000}};

// A photograph-like picture: smooth gradients with fine noise, so the
// encoder's output has realistic entropy.
QString pictureFile(QSize size)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    const int key = size.width();
    if (auto it = made.find(key); it != made.end())
        return it->second;
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(rng.bounded(24));
            line[x] = qRgb((x * 255 / size.width() + n) & 0xFF, (y * 255 / size.height() + n) & 0xFF,
                           ((x + y) / 7 + n) & 0xFF);
        }
    }
    const QString path = dir.filePath(QStringLiteral("p%1x%2.jpg").arg(size.width()).arg(size.height()));
    image.save(path, "JPG", 90);
    made[key] = path;
    return path;
}

long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

// Peak resident memory that one load adds, in MB: the kernel's high-water
// mark is reset first (Linux 4.0 and later).
template <typename Load>
double peakMegabytes(Load load)
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKb("VmRSS:");
    {
        const QImage image = load();
        benchmark::DoNotOptimize(image.constBits());
    }
    return double(statusKb("VmHWM:") - before) / 1024.0;
}

QImage viaLoader(const QString& path)
{
    return loadPicture(path, kDisplay).image;
}

QImage viaQt(const QString& path)
{
    QImageReader reader(path);
    const QImage full = reader.read();
    return full.scaled(fitRect(full.size(), kDisplay).size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The fair anchor: the reader told the size it is to deliver.
QImage viaQtScaledSize(const QString& path)
{
    QImageReader reader(path);
    reader.setScaledSize(fitRect(reader.size(), kDisplay).size());
    return reader.read();
}

template <QImage (*Load)(const QString&)>
void timeLoads(benchmark::State& state)
{
    const QSize size = kSizes[state.range(0)];
    const QString path = pictureFile(size);
    for (auto _ : state) {
        const QImage image = Load(path);
        if (image.isNull())
            state.SkipWithError("picture not loaded");
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["MP/s"] = benchmark::Counter(double(size.width()) * size.height() / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
}

// Peak memory of one load; these run after all timings, because the
// allocator settings they need slow every allocation down.
template <QImage (*Load)(const QString&)>
void peakOfLoad(benchmark::State& state)
{
    // Every large buffer gets its own mapping and goes back to the system
    // when freed, so the resident high-water mark shows one load's peak.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
    const QSize size = kSizes[state.range(0)];
    const QString path = pictureFile(size);
    double peak = 0;
    for (auto _ : state)
        peak = peakMegabytes([&] { return Load(path); });
    state.counters["peak_MB"] = peak;
    state.SetLabel(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
}

void BM_Loader(benchmark::State& state) { timeLoads<viaLoader>(state); }
void BM_QtReaderScaled(benchmark::State& state) { timeLoads<viaQt>(state); }
void BM_QtReaderScaledSize(benchmark::State& state) { timeLoads<viaQtScaledSize>(state); }
void BM_PeakLoader(benchmark::State& state) { peakOfLoad<viaLoader>(state); }
void BM_PeakQtReaderScaled(benchmark::State& state) { peakOfLoad<viaQt>(state); }
void BM_PeakQtReaderScaledSize(benchmark::State& state) { peakOfLoad<viaQtScaledSize>(state); }

} // namespace

BENCHMARK(BM_Loader)->DenseRange(0, 3)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtReaderScaled)->DenseRange(0, 3)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtReaderScaledSize)->DenseRange(0, 3)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakLoader)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakQtReaderScaled)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakQtReaderScaledSize)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
