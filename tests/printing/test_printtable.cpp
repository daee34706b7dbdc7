// The printed table's layout, drawn on a recording canvas.
#include "printing/printtable.h"
#include "recordingcanvas.h"
#include "support/testmain.h"

#include <QRegularExpression>

#include <array>
#include <vector>

namespace {
using Row = std::array<QString, 4>;

const Row kHeader{"Image", "Label", "Filename", "Reaction time"};

// Grid rows as given, followed by the empty trailing row.
PrintedList listOf(std::vector<Row> rows, const QString& title = {},
                   std::array<int, 4> widths = {64, 89, 198, 119})
{
    rows.push_back({});
    PrintedList list;
    list.title = title;
    list.rowCount = int(rows.size());
    list.cell = [rows](int col, int row) { return rows[size_t(row)][size_t(col)]; };
    list.colWidths = widths;
    return list;
}

QStringList line(int x1, int y1, int x2, int y2)
{
    return {QStringLiteral("MoveTo %1 %2").arg(x1).arg(y1), QStringLiteral("LineTo %1 %2").arg(x2).arg(y2)};
}

// A cell of the natural layout: its text, then its frame.
QStringList cell(const QString& text, int x, int y, int right, int bottom)
{
    return QStringList{QStringLiteral("TextOut %1 %2 %3").arg(x + 10).arg(y + 10).arg(text)}
           + line(x, y, x, bottom) + line(right, y, right, bottom) + line(x, y, right, y)
           + line(x, bottom, right, bottom);
}

QStringList matching(const QStringList& calls, const QString& pattern)
{
    return calls.filter(QRegularExpression(pattern));
}
} // namespace

class TestPrintTable : public QObject {
    Q_OBJECT
private slots:
    // Widths at 10 px a character, 12 in bold: the header measured bold
    // gives 60, 60, 96 and 156, so the columns end at 210, 320, 466 and 672;
    // rows are 60 high.
    void shortListOnOnePage_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("saved list") << QStringLiteral("/x/list.csv");
        QTest::newRow("never saved") << QString();
    }
    void shortListOnOnePage()
    {
        QFETCH(QString, title);
        RecordingCanvas canvas;
        PrintTable(canvas, listOf({kHeader, {"1", "a", "/p/a.jpg", ""}, {"2", "bb", "/p/b.jpg", "1.5"}}, title));

        // The header is measured in bold before the title is printed.
        QStringList expected{"Title " + title, "BeginDoc", "Pen black", "Style bold", "Style bold underline",
                             "TextOut 100 100 " + title, "Style bold"};
        expected += cell("Image", 100, 300, 210, 360) + cell("Label", 210, 300, 320, 360)
                    + cell("Filename", 320, 300, 466, 360) + cell("Reaction time", 466, 300, 672, 360);
        expected << "Style regular";
        expected += cell("1", 100, 360, 210, 420) + cell("a", 210, 360, 320, 420)
                    + cell("/p/a.jpg", 320, 360, 466, 420) + cell("", 466, 360, 672, 420);
        expected << "Style regular";
        expected += cell("2", 100, 420, 210, 480) + cell("bb", 210, 420, 320, 480)
                    + cell("/p/b.jpg", 320, 420, 466, 480) + cell("1.5", 466, 420, 672, 480);
        expected << "EndDoc";
        QCOMPARE(canvas.calls, expected);
    }

    // The natural table is 572 wide; the page leaves PageWidth - 200.
    void layoutByPageWidth_data()
    {
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<bool>("natural");
        QTest::newRow("exactly fits") << 772 << true;
        QTest::newRow("one pixel over") << 771 << false;
    }
    void layoutByPageWidth()
    {
        QFETCH(int, pageWidth);
        QFETCH(bool, natural);
        RecordingCanvas canvas;
        canvas.pageWidth = pageWidth;
        PrintTable(canvas, listOf({kHeader, {"1", "a", "/p/a.jpg", ""}}));

        if (natural) {
            QCOMPARE(matching(canvas.calls, "^TextRect").size(), 0);
            QCOMPARE(matching(canvas.calls, "^TextOut 476 310 "), QStringList{"TextOut 476 310 Reaction time"});
            // The last column's right side, once per row.
            QCOMPARE(matching(canvas.calls, "^MoveTo 672 "), (QStringList{"MoveTo 672 300", "MoveTo 672 360"}));
        } else {
            // 571 shared as 64 : 89 : 198 : 119 of 470, each share rounded down.
            const QList<PrintRect> expected{{100, 300, 177, 360}, {177, 300, 285, 360}, {285, 300, 525, 360}, {525, 300, 669, 360}, {100, 360, 177, 420}, {177, 360, 285, 420}, {285, 360, 525, 420}, {525, 360, 669, 420}};
            QCOMPARE(canvas.clips(), expected);
            QVERIFY(canvas.calls.contains("TextRect 525 300 669 360 | 535 310 Reaction time"));
            QCOMPARE(matching(canvas.calls, "^TextOut").size(), 1); // the title only
        }
    }

    // Long file names force the scaled layout; a column widened on screen
    // gets a larger share of the page, the others less.
    void scaledLayoutFollowsScreenColumns()
    {
        const QString longName = "/pictures/" + QString(190, QLatin1Char('n')) + ".jpg";
        const std::vector<Row> rows{kHeader, {"1", "label", longName, "0.25"}};
        RecordingCanvas standard;
        standard.pageWidth = 2200;
        PrintTable(standard, listOf(rows));
        RecordingCanvas widened;
        widened.pageWidth = 2200;
        PrintTable(widened, listOf(rows, {}, {64, 89, 398, 119}));

        // Row 1's cells: 2000 shared as 64:89:198:119 of 470 and 64:89:398:119 of 670.
        const auto widths = [](const RecordingCanvas& canvas) {
            QList<int> w;
            for (const PrintRect& r : canvas.clips().mid(4))
                w << r.right - r.left;
            return w;
        };
        QCOMPARE(widths(standard), (QList<int>{272, 378, 842, 506}));
        QCOMPARE(widths(widened), (QList<int>{191, 265, 1188, 355}));
        // The file name is far wider than its cell and is cut at the border.
        QVERIFY(widened.calls.contains(QStringLiteral("TextRect 556 360 1744 420 | 566 370 ") + longName));

        // Short texts keep the natural layout, whatever the screen widths.
        const std::vector<Row> shortRows{kHeader, {"1", "a", "/p/a.jpg", ""}};
        RecordingCanvas natural;
        PrintTable(natural, listOf(shortRows));
        RecordingCanvas naturalWidened;
        PrintTable(naturalWidened, listOf(shortRows, {}, {64, 89, 398, 119}));
        QCOMPARE(naturalWidened.calls, natural.calls);
    }

    // Rows are 60 high from y = 300 and the break line is 780 - 300 = 480:
    // the row whose top is exactly on the line stays, the next one moves.
    void pageBreaksAndNumbers()
    {
        std::vector<Row> rows{kHeader};
        for (int n = 1; n <= 9; ++n)
            rows.push_back({QString::number(n), "label", "/p/x.jpg", ""});
        RecordingCanvas canvas;
        canvas.pageHeight = 780;
        PrintTable(canvas, listOf(rows));

        // First cells at x = 110, footers ("- n -", 50 wide) centred at 975.
        const QStringList expected{
            "TextOut 110 310 Image", "TextOut 110 370 1", "TextOut 110 430 2", "TextOut 110 490 3",
            "TextOut 975 630 - 1 -", "NewPage", "TextOut 975 630 - 2 -",
            "TextOut 110 310 4", "TextOut 110 370 5", "TextOut 110 430 6", "TextOut 110 490 7",
            "NewPage", "TextOut 975 630 - 3 -",
            "TextOut 110 310 8", "TextOut 110 370 9"};
        QCOMPARE(matching(canvas.calls, "^(NewPage|TextOut (110|975) )"), expected);
        // A row on the line is printed whole, into the bottom margin.
        QVERIFY(canvas.calls.contains("LineTo 100 540"));
        QCOMPARE(canvas.calls.last(), QStringLiteral("EndDoc"));
    }
};

FLICKMARROW_TEST(TestPrintTable)
#include "test_printtable.moc"
