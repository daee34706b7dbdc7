// Saving and opening a long list of 10,000, 100,000 and 1,000,000 records:
// the reader and writer alone, the real "Open List" and "Save List" of the
// main window, and Python's csv module on the 100,000-record file as a
// reference.
#include "benchmain.h"
#include "app/mainform.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "imagelist/listfile.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

constexpr int kReferenceRecords = 100'000;

// Answers the open dialog with the benchmark's file and says Yes and OK to
// everything else.
class YesDialogs : public Dialogs {
public:
    QString listFile;
    bool confirm(QWidget*, const QString&) override { return true; }
    int exec(QDialog&) override { return QDialog::Accepted; }
    bool openDocument(const QString&) override { return false; }
    QStringList openFiles(QWidget*, const FileRequest&) override { return {listFile}; }
    QString saveFile(QWidget*, const FileRequest&) override { return listFile; }
    bool print(QWidget*, QPrinter&) override { return false; }
};

// Header and records: labels, file names of about 60 characters, reaction
// times with all their digits, a few not yet timed.
std::vector<GridRow> recordsOf(int count)
{
    std::vector<GridRow> rows{{"Image", "Label", "Filename", "Reaction time"}};
    for (int n = 1; n <= count; ++n)
        rows.push_back({QString::number(n), QStringLiteral("stimulus %1, block %2").arg(n).arg(n % 12),
                        QStringLiteral("/home/operator/experiments/2024 spring/faces/face_%1.jpg")
                            .arg(n, 6, 10, QLatin1Char('0')),
                        n % 50 == 0 ? QString() : QString::number(0.3 + (n % 997) / 1000.0, 'g', 17)});
    return rows;
}

struct Fixture {
    Fixture()
    {
        createWindows(dialogs, dir.path() + QLatin1Char('/'));
        MainForm->show();
    }
    ~Fixture() { destroyWindows(); }

    // The file of `records` records, written once; its path becomes the
    // answer of the file dialogs.
    const QByteArray& list(int records)
    {
        auto found = files.find(records);
        if (found == files.end()) {
            File file;
            file.path = dir.filePath(QStringLiteral("list%1.csv").arg(records));
            file.bytes = listfile::write(recordsOf(records), QLatin1Char(';'), QLatin1Char('"'));
            QFile f(file.path);
            if (f.open(QIODevice::WriteOnly))
                f.write(file.bytes);
            found = files.emplace(records, std::move(file)).first;
        }
        dialogs.listFile = found->second.path;
        return found->second.bytes;
    }

    struct File {
        QString path;
        QByteArray bytes;
    };
    QTemporaryDir dir;
    YesDialogs dialogs;
    std::map<int, File> files;
};

// Made in main(), between the application object's start and end.
Fixture* theFixture = nullptr;
Fixture& fixture() { return *theFixture; }

void parseList(benchmark::State& state)
{
    const QByteArray& bytes = fixture().list(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(listfile::read(bytes, QLatin1Char(';'), QLatin1Char('"')));
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

void writeList(benchmark::State& state)
{
    const std::vector<GridRow> rows = recordsOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(listfile::write(rows, QLatin1Char(';'), QLatin1Char('"')));
}

// "Open List" as the operator runs it: the options dialog (answered at once,
// writing the configuration file), the new list, reading and parsing the
// file, filling the grid, and the view catching up.
void openList(benchmark::State& state)
{
    fixture().list(int(state.range(0)));
    for (auto _ : state) {
        if (!MainForm->OpenList())
            state.SkipWithError("open failed");
        QApplication::processEvents();
    }
    state.counters["rows"] = MainForm->ImageList->rowCount();
}

// "Save List" to the list's own file: the grid's rows written straight into
// a temporary file beside the list, synced, renamed over it, and the folder
// synced.
void saveList(benchmark::State& state)
{
    fixture().list(int(state.range(0)));
    MainForm->OpenList();
    QApplication::processEvents();
    for (auto _ : state) {
        if (!MainForm->SaveList(false))
            state.SkipWithError("save failed");
    }
}

// Python's csv module on the same file, timed inside Python (best of the
// runs) so that its start-up is left out.
std::map<QString, double> pythonFigures()
{
    static std::map<QString, double> figures;
    if (!figures.empty())
        return figures;
    fixture().list(kReferenceRecords);
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(FLICKMARROW_BENCH_DIR "/listfile_reference.py"), fixture().dialogs.listFile,
                  fixture().dir.filePath(QStringLiteral("python.csv")), QStringLiteral("5")});
    if (!python.waitForFinished(600'000) || python.exitCode() != 0)
        return figures;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            figures[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    return figures;
}

void pythonCsv(benchmark::State& state, const char* what)
{
    const auto figures = pythonFigures();
    const auto found = figures.find(QString::fromLatin1(what));
    if (found == figures.end() || figures.at(QStringLiteral("records")) != kReferenceRecords) {
        state.SkipWithError("python3 reference did not run");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(found->second);
}
void pythonCsvRead(benchmark::State& state) { pythonCsv(state, "read"); }
void pythonCsvWrite(benchmark::State& state) { pythonCsv(state, "write"); }

// A list of `count` records whose labels are long texts of `labelLength`
// characters with a line break every 200 characters.
std::vector<GridRow> longCellsOf(int count, int labelLength)
{
    std::vector<GridRow> rows{{"Image", "Label", "Filename", "Reaction time"}};
    QString label;
    for (int i = 0; i < labelLength; ++i)
        label += i % 200 == 199 ? QLatin1Char('\n') : QLatin1Char(char('a' + i % 26));
    for (int n = 1; n <= count; ++n)
        rows.push_back({QString::number(n), label, QStringLiteral("/pics/face_%1.jpg").arg(n), QStringLiteral("0.5")});
    return rows;
}

// Opening a list file (read and parse, no grid) against Python's csv
// module and pandas on the same file in the same run: 100,000 and 1,000,000
// records, and 22,000 records with labels of 10,000 characters (about
// 220 MB). Wall time, best of three each; the ratios are the reference's
// time over the program's (above 1: the program is faster).
void openAgainstPython(benchmark::State& state)
{
    const int which = int(state.range(0));
    const std::vector<GridRow> rows =
        which == 2 ? longCellsOf(22'000, 10'000) : recordsOf(which == 0 ? 100'000 : 1'000'000);
    const QString path = fixture().dir.filePath(QStringLiteral("reference%1.csv").arg(which));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(listfile::write(rows, QLatin1Char(';'), QLatin1Char('"'))) < 0) {
            state.SkipWithError("list not written");
            return;
        }
    }
    double ours = 1e9;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            const auto read = listfile::readFile(path, QLatin1Char(';'), QLatin1Char('"'));
            ours = std::min(ours, double(timer.nsecsElapsed()) / 1e9);
            if (!read || read->size() != rows.size()) {
                state.SkipWithError("list not read back");
                return;
            }
        }
        state.SetIterationTime(ours);
    }
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(FLICKMARROW_BENCH_DIR "/listfile_reference.py"),
                                             QStringLiteral("--read-only"), path, QStringLiteral("3")});
    std::map<QByteArray, double> reference;
    if (python.waitForFinished(1'200'000) && python.exitCode() == 0)
        for (const QByteArray& line : python.readAllStandardOutput().split('\n'))
            if (const QList<QByteArray> parts = line.split(' '); parts.size() == 2)
                reference[parts[0]] = parts[1].toDouble();
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
    state.counters["ours_s"] = ours;
    state.counters["csv_s"] = reference["csv"];
    state.counters["pandas_s"] = reference["pandas"];
    state.counters["csv_over_ours"] = reference["csv"] / ours;
    state.counters["pandas_over_ours"] = reference["pandas"] / ours;
}

} // namespace

BENCHMARK(openAgainstPython)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
#define LIST_SIZES ->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)
BENCHMARK(parseList) LIST_SIZES;
BENCHMARK(writeList) LIST_SIZES;
BENCHMARK(openList) LIST_SIZES;
BENCHMARK(saveList) LIST_SIZES;
BENCHMARK(pythonCsvRead)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(pythonCsvWrite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv, [] {
        theFixture = new Fixture;
        benchmark::RunSpecifiedBenchmarks();
        delete theFixture;
    });
}
