// Printing a long list to PDF through Qt's printer: layout, drawing and
// writing the file.
#include "benchmain.h"
#include "printing/printercanvas.h"
#include "printing/printtable.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {
using Row = std::array<QString, 4>;

// Returns count + 2 rows: the header, one row for each record and a blank last row, so 1000
// records make 1002 rows.
std::vector<Row> recordsOf(int count)
{
    std::vector<Row> rows{{"Image", "Label", "Filename", "Reaction time"}};
    // Counting from 1 puts record n at index n, after the header; its file number is padded to
    // five digits, 42 giving picture_00042.jpg.
    for (int n = 1; n <= count; ++n)
        rows.push_back({QString::number(n), QStringLiteral("stimulus %1").arg(n),
                        QStringLiteral("/home/operator/pictures/session 4/picture_%1.jpg").arg(n, 5, 10, QLatin1Char('0')),
                        QStringLiteral("0.%1").arg(n % 1000)});
    rows.push_back({});
    return rows;
}

void printListToPdf(benchmark::State& state)
{
    const std::vector<Row> rows = recordsOf(int(state.range(0)));
    PrintedList list;
    list.title = QStringLiteral("/home/operator/lists/session 4.csv");
    list.rowCount = int(rows.size());
    // Holds `rows` by reference and checks no bounds: `rows` must outlive `list`, with col within
    // 0 to 3 and row below rowCount.
    list.cell = [&rows](int col, int row) { return rows[size_t(row)][size_t(col)]; };
    list.colWidths = {64, 89, 198, 119};

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    int pages = 0;
    // Each pass lays out and draws the whole list again through a new canvas; `pages` is
    // overwritten, so it ends as the last pass's count, not a sum.
    for (auto _ : state) {
        PrinterCanvas canvas(printer);
        PrintTable(canvas, list);
        pages = canvas.pages();
    }
    state.counters["pages"] = pages;
    // Read while `dir` still exists, since its destructor removes the folder; 2,500,000 bytes show
    // as 2.5.
    state.counters["MB"] = double(QFileInfo(pdf).size()) / 1e6;
}
} // namespace

BENCHMARK(printListToPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
