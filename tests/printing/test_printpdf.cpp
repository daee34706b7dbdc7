// The printed list through Qt's printer, as a PDF file, and the real dialog.
#include "common/dialogs.h"
#include "printing/printercanvas.h"
#include "support/appfixture.h"
#include "support/testmain.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace {
QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page, as poppler extracts it.
QStringList pdfPages(const QString& path)
{
    QStringList pages = run("pdftotext", {"-layout", path, "-"}).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString pdfInfo(const QString& path, const QString& key)
{
    for (const QString& line : run("pdfinfo", {path}).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

auto toPdf(const QString& path)
{
    return [path](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
}
} // namespace

class TestPrintPdf : public QObject {
    Q_OBJECT
private slots:
    void printsPagesWithNumbers()
    {
        AppFixture app;
        app.create();
        QList<QPair<QString, QString>> records;
        for (int n = 1; n <= 150; ++n)
            records.append({n == 7 ? QStringLiteral("Straße") : QStringLiteral("label"),
                            QStringLiteral("/pictures/picture%1.jpg").arg(n)});
        app.setRecords(records);
        app.main().ListFileName = app.path("reaction list.csv");
        app.main().setStatus(QStringLiteral("List saved."));
        const QString pdf = app.path("table.pdf");
        QPageLayout layout;
        app.dialogs.printScripts << [&](QPrinter& printer) {
            layout = printer.pageLayout();
            return toPdf(pdf)(printer);
        };
        app.main().Print1Click();
        QCOMPARE(app.main().statusText(), QStringLiteral("List saved."));

        // Rows of equal height from y = 300 as long as their top is not
        // below PageHeight - 300, at 600 dpi on the chosen paper.
        QPrinter probe(QPrinter::HighResolution);
        probe.setOutputFormat(QPrinter::PdfFormat);
        probe.setPageLayout(layout);
        probe.setResolution(600);
        const int rowHeight = QFontMetrics(QFont(QFont(), &probe), &probe).height() + 20;
        const int rowsPerPage = (probe.height() - 600) / rowHeight + 1;
        const int expectedPages = (151 + rowsPerPage - 1) / rowsPerPage;
        QVERIFY(expectedPages >= 2);

        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), expectedPages);
        QCOMPARE(pdfInfo(pdf, "Pages").toInt(), expectedPages);
        QCOMPARE(pdfInfo(pdf, "Title"), app.main().ListFileName);
        for (int i = 0; i < pages.size(); ++i) {
            // poppler drops the blanks inside "- n -".
            const QRegularExpression footer(QStringLiteral("-\\s*%1\\s*-\\s*$").arg(i + 1));
            QVERIFY2(pages[i].contains(footer), qPrintable(pages[i].right(200)));
            QCOMPARE(pages[i].contains(app.main().ListFileName), i == 0);
        }
        QVERIFY(pages.first().contains("Reaction time"));
        QVERIFY(pages.first().contains("Straße"));
        QVERIFY(pages.last().contains("/pictures/picture150.jpg"));
    }

    // The header row prints bold; every header text stays inside its cell.
    // The page is rendered at the printer's own 600 dpi, so image pixels are
    // device pixels, and the ink is looked for just right of every border,
    // where a text running past its cell would show and no cell's own text
    // begins (texts start 10 pixels in).
    void headerInsideItsBorders()
    {
        AppFixture app;
        app.create();
        // Short records, so the header texts are the widest of their columns
        // and the natural layout is used.
        app.setRecords({{"a", "b.jpg"}, {"c", "d.jpg"}});
        app.grid().setCell(3, 1, QStringLiteral("0.5"));
        const QString pdf = app.path("header.pdf");
        app.dialogs.printScripts << toPdf(pdf);
        app.main().Print1Click();
        // The table starts at (100, 300) of the printable area, which begins
        // a margin's width into the page; the crop holds the header row.
        const QString prefix = app.path("header");
        run("pdftoppm", {"-r", "600", "-gray", "-f", "1", "-l", "1", "-x", "0", "-y", "250", "-W", "3000", "-H", "300",
                         "-singlefile", pdf, prefix});
        QImage page(prefix + ".pgm");
        QVERIFY(!page.isNull());
        page = page.convertToFormat(QImage::Format_Grayscale8);
        // The one-pixel lines come out light grey: anything not white is ink.
        const auto ink = [&page](int x, int y) { return qGray(page.pixel(x, y)) < 240; };

        // The header row's top and bottom lines: rows inked across the table.
        QList<int> lines;
        for (int y = 0; y < page.height(); ++y) {
            int count = 0;
            for (int x = 0; x < page.width(); ++x)
                count += ink(x, y);
            if (count > 1200 && (lines.isEmpty() || y > lines.last() + 2))
                lines << y;
        }
        QVERIFY2(lines.size() >= 2, qPrintable(QString::number(lines.size())));
        const int top = lines[0] + 3, bottom = lines[1] - 2;
        QVERIFY(bottom - top > 40);
        // Borders: columns inked over the whole height of the row.
        QList<int> borders;
        for (int x = 0; x < page.width(); ++x) {
            bool full = true;
            for (int y = top; y < bottom && full; ++y)
                full = ink(x, y);
            if (full) {
                if (!borders.isEmpty() && x <= borders.last() + 2)
                    borders.last() = x;
                else
                    borders << x;
            }
        }
        QCOMPARE(borders.size(), 5);
        for (int b = 0; b < borders.size(); ++b) {
            const int from = borders[b] + 2;
            const int to = b + 1 < borders.size() ? borders[b] + 9 : page.width();
            for (int x = from; x < to; ++x)
                for (int y = top; y < bottom; ++y)
                    QVERIFY2(!ink(x, y), qPrintable(QStringLiteral("ink at %1, %2 right of the border at %3")
                                                        .arg(x)
                                                        .arg(y + 250)
                                                        .arg(borders[b])));
        }
    }

    void unwritableFileReportsError()
    {
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/p/a.jpg"}});
        const QString pdf = app.path("missing/table.pdf");
        app.dialogs.printScripts << toPdf(pdf);
        app.main().Print1Click();
        QCOMPARE(app.main().statusText(), QStringLiteral("Error printing table!"));
        QVERIFY(!QFile::exists(pdf));
    }

    // An aborted job never reaches the file: one that was there stays as it
    // was, and the next job prints normally.
    void abortedJobLeavesNothing()
    {
        AppFixture app;
        const QString pdf = app.path("table.pdf");
        app.writeFile("table.pdf", "earlier printout");
        QPrinter printer(QPrinter::HighResolution);
        toPdf(pdf)(printer);
        PrinterCanvas canvas(printer);
        canvas.BeginDoc();
        QCOMPARE(printer.resolution(), PrinterCanvas::Resolution);
        canvas.setFontStyle({true, true});
        canvas.TextOut(100, 100, "half");
        canvas.NewPage();
        canvas.Abort();
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier printout"));
        file.close();

        canvas.BeginDoc();
        canvas.TextOut(100, 100, "whole");
        canvas.NewPage();
        canvas.TextOut(100, 100, "second");
        canvas.EndDoc();
        QCOMPARE(canvas.pages(), 2);
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains("whole"));
        QVERIFY(!pages[0].contains("half"));
    }

    // The real dialog: print to file is its only extra, and its answer is
    // the user's.
    void realDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("print") << true;
        QTest::newRow("cancel") << false;
    }
    void realDialog()
    {
        QFETCH(bool, accept);
        QtDialogs dialogs;
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog::PrintDialogOptions options;
        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            options = dialog->options();
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        poll.start(10);
        QCOMPARE(dialogs.print(nullptr, printer), accept);
        QVERIFY(seen);
        QCOMPARE(options, QPrintDialog::PrintDialogOptions(QAbstractPrintDialog::PrintToFile));
    }
};

FLICKMARROW_TEST(TestPrintPdf)
#include "test_printpdf.moc"
