// Editing a long list in the real main window: removing, adding and copying
// records of a list with many rows.
#include "benchmain.h"
#include "app/mainform.h"
#include "app/windows.h"
#include "imagelist/picturecheck.h"
#include "common/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <vector>

namespace {
// Says Yes to every question, picks one picture and accepts every label.
class YesDialogs : public Dialogs {
public:
    bool confirm(QWidget*, const QString&) override { return true; }
    int exec(QDialog&) override { return QDialog::Accepted; }
    bool openDocument(const QString&) override { return false; }
    QStringList openFiles(QWidget*, const FileRequest&) override { return {QStringLiteral("/tmp/added.jpg")}; }
    QString saveFile(QWidget*, const FileRequest&) override { return {}; }
    bool print(QWidget*, QPrinter&) override { return false; }
};

std::vector<GridRow> recordsOf(int count)
{
    std::vector<GridRow> rows{{"Image", "Label", "Filename", "Reaction time"}};
    for (int n = 1; n <= count; ++n)
        rows.push_back({QString::number(n), QStringLiteral("stimulus %1").arg(n),
                        QStringLiteral("/home/operator/pictures/picture_%1.jpg").arg(n, 6, 10, QLatin1Char('0')),
                        QStringLiteral("0.%1").arg(n % 1000)});
    rows.push_back({});
    return rows;
}

// The windows in a scratch program folder, shown as the operator sees them.
struct Windows {
    Windows()
    {
        createWindows(dialogs, dir.path() + QLatin1Char('/'));
        MainForm->show();
    }
    ~Windows() { destroyWindows(); }
    QTemporaryDir dir;
    YesDialogs dialogs;
};

void removeFirstRecord(benchmark::State& state)
{
    Windows windows;
    const std::vector<GridRow> rows = recordsOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        MainForm->ImageList->setAllRows(rows);
        MainForm->ImageList->selectRow(1);
        state.ResumeTiming();
        MainForm->RemoveImages();
        QApplication::processEvents();
    }
}

void addOneImage(benchmark::State& state)
{
    Windows windows;
    const std::vector<GridRow> rows = recordsOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        MainForm->ImageList->setAllRows(rows);
        state.ResumeTiming();
        MainForm->AddImages();
        QApplication::processEvents();
    }
}

void selectAllAndCopy(benchmark::State& state)
{
    Windows windows;
    MainForm->ImageList->setAllRows(recordsOf(int(state.range(0))));
    for (auto _ : state) {
        MainForm->SelectAllRecords();
        MainForm->CopyRecords();
        QApplication::processEvents();
    }
    state.counters["MB"] = double(QGuiApplication::clipboard()->text().size()) * 2 / 1e6;
}
} // namespace

// Drawing the table after every picture file is to be looked at again (as
// when a run ends): only the rows on screen are looked at.
// The main window at 1280 x 900, drawn once, so that repaints draw.
void showLarge()
{
    MainForm->resize(1280, 900);
    for (int i = 0; i < 1000 && !(MainForm->windowHandle() && MainForm->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void repaintAfterRecheck(benchmark::State& state)
{
    Windows windows;
    showLarge();
    MainForm->ImageList->setAllRows(recordsOf(int(state.range(0))));
    for (auto _ : state) {
        MainForm->ImageList->recheckPictures();
        MainForm->ImageList->viewport()->repaint();
    }
    state.counters["files looked at"] = double(MainForm->ImageList->pictureCheck().checkedRows());
}

// Drawing the table with a cell of 100 million characters (200 MB) on
// screen, in the Label or the Filename column.
void repaintHugeCell(benchmark::State& state)
{
    Windows windows;
    showLarge();
    std::vector<GridRow> rows = recordsOf(20);
    rows[2][size_t(state.range(0))] = QStringLiteral("/huge/") + QString(100'000'000, QLatin1Char('x')) + QStringLiteral(".jpg");
    MainForm->ImageList->setAllRows(std::move(rows));
    for (auto _ : state)
        MainForm->ImageList->viewport()->repaint();
}

BENCHMARK(removeFirstRecord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(repaintAfterRecheck)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(repaintHugeCell)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(addOneImage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(selectAllAndCopy)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
