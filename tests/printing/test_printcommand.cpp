// The "Print..." command: its preconditions, the dialog and failures.
#include "app/printlist.h"
#include "recordingcanvas.h"
#include "support/appfixture.h"
#include "support/testmain.h"

#include <QPrinter>

// Runs PrintList on the list of a freshly created application, with a RecordingCanvas in place of
// paper. Each test fills the grid, queues a scripted answer for the print dialog and then calls
// PrintList, so the answer must be in the queue before the call. The outcome is read from the
// status line, the dialog scripts left over and the recorded steps; where a dialog is answered,
// the grid is also compared with a copy taken before.
class TestPrintCommand : public QObject {
    Q_OBJECT
private:
    static std::vector<GridRow> rowsOf(const StringGrid& grid)
    {
        std::vector<GridRow> rows;
        for (int r = 0; r < grid.rowCount(); ++r)
            rows.push_back(grid.row(r));
        return rows;
    }

private slots:
    void nothingToPrint_data()
    {
        QTest::addColumn<QStringList>("firstCells");
        QTest::newRow("new list") << QStringList{};
        // Only row 1 lacks its number here; the numbered row 2 below it must not be enough to
        // print.
        QTest::newRow("row 1 is no record") << QStringList{"", "2"};
        QTest::newRow("row 1 is text") << QStringList{"Notes", "1", "2"};
    }
    void nothingToPrint()
    {
        QFETCH(QStringList, firstCells);
        AppFixture app;
        app.create();
        // Row 0 is kept as it is and an empty row closes the list, so "new list" consists of just
        // these two.
        std::vector<GridRow> rows{app.grid().row(0)};
        for (const QString& first : firstCells)
            rows.push_back({first, "label", "/p/a.jpg", ""});
        rows.push_back({});
        app.grid().setAllRows(rows);
        app.dialogs.printScripts << [](QPrinter&) { return true; };
        RecordingCanvas canvas;
        QPrinter printer;
        PrintList(app.main(), printer, canvas);
        QCOMPARE(app.main().statusText(), QStringLiteral("No list to print!"));
        QCOMPARE(app.dialogs.printScripts.size(), 1); // no dialog shown
        QVERIFY(canvas.calls.isEmpty());
    }

    void dialogDecides_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << false;
        QTest::newRow("printed") << true;
    }
    void dialogDecides()
    {
        QFETCH(bool, accept);
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/p/a.jpg"}, {"b", "/p/b.jpg"}});
        app.main().ListFileName = QStringLiteral("/lists/test.csv");
        // A known text set beforehand shows whether PrintList writes to the status line at all.
        app.main().setStatus(QStringLiteral("List saved."));
        const auto before = rowsOf(app.grid());
        app.dialogs.printScripts << [accept](QPrinter&) { return accept; };
        RecordingCanvas canvas;
        QPrinter printer;
        PrintList(app.main(), printer, canvas);

        // Neither outcome says anything on the status line.
        QCOMPARE(app.main().statusText(), QStringLiteral("List saved."));
        // A used-up script proves that the dialog was asked for, in the cancelled case too.
        QVERIFY(app.dialogs.printScripts.isEmpty());
        QVERIFY(app.dialogs.unexpected.isEmpty());
        QCOMPARE(rowsOf(app.grid()), before);
        if (!accept) {
            QVERIFY(canvas.calls.isEmpty());
            return;
        }
        QCOMPARE(canvas.calls.first(), QStringLiteral("Title /lists/test.csv"));
        QVERIFY(canvas.calls.contains("TextOut 100 100 /lists/test.csv"));
        QVERIFY(canvas.calls.contains("TextOut 110 430 2"));
        // The text is compared with whole steps, so the space at the end stands for a number cell
        // drawn empty, one row (60 pixels) below record 2 at 430.
        QVERIFY(!canvas.calls.contains("TextOut 110 490 ")); // trailing row not printed
        QCOMPARE(canvas.calls.last(), QStringLiteral("EndDoc"));
    }

    // Whatever goes wrong once the dialog is through, the begun job is
    // dropped and the one message shows; the list stays as it was.
    void failureAbortsJob_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<int>("pageHeight");
        QTest::newRow("job refused") << "BeginDoc" << 3000;
        // Matches the number of the second record, so the job breaks off in the middle of the
        // table, with steps already recorded.
        QTest::newRow("text refused") << "TextOut 110 430" << 3000;
        // The low page makes the four records run over its end; otherwise NewPage would not be
        // reached and nothing would be refused.
        QTest::newRow("new page refused") << "NewPage" << 700;
        QTest::newRow("job end refused") << "EndDoc" << 3000;
        // The break line at 0 leaves no room for any row.
        QTest::newRow("page too short") << QString() << 300;
    }
    void failureAbortsJob()
    {
        QFETCH(QString, failAt);
        QFETCH(int, pageHeight);
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/p/a.jpg"}, {"b", "/p/b.jpg"}, {"c", "/p/c.jpg"}, {"d", "/p/d.jpg"}});
        app.main().setStatus(QStringLiteral("List saved."));
        const auto before = rowsOf(app.grid());
        app.dialogs.printScripts << [](QPrinter&) { return true; };
        RecordingCanvas canvas;
        // An empty failAt refuses nothing, so in the "page too short" case the page height alone
        // has to make the job fail.
        canvas.failAt = failAt;
        canvas.pageHeight = pageHeight;
        QPrinter printer;
        PrintList(app.main(), printer, canvas);

        QCOMPARE(app.main().statusText(), QStringLiteral("Error printing table!"));
        // Abort goes into calls without passing through record, so it cannot be refused itself;
        // being last, it shows that nothing was drawn after it.
        QCOMPARE(canvas.calls.last(), QStringLiteral("Abort"));
        // Holds for "job end refused" as well, since a refused step is thrown before it is
        // recorded.
        QVERIFY(!canvas.calls.contains("EndDoc"));
        QCOMPARE(rowsOf(app.grid()), before);
    }
};

FLICKMARROW_TEST(TestPrintCommand)
#include "test_printcommand.moc"
