// Tests of the status line: long messages elided in their paths, start and end kept.
#include "app/statusline.h"
#include "support/appfixture.h"
#include "support/testmain.h"

#include <QStatusBar>

namespace {
// One unit per UTF-16 unit, so the expected texts can be counted by eye.
int units(const QString& text) { return int(text.size()); }

// Must stay too long for the default window, because the window test expects an elided line before
// it resizes anything. It also has to end in "results", which that test looks for at the end of
// the shown text.
const QString kLongPath = QStringLiteral("/home/lab/studies/2026/spring/participants/group-a/session-1/results");
} // namespace

// The first two tests call elide directly with a measure that counts units, so no font plays a
// part. The last one goes through the real window, where the label's own font and width decide
// what fits.
class TestStatusLine : public QObject {
    Q_OBJECT
private slots:
    void elide_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        const QString e(QChar(0x2026));
        // Exactly 16 units in a width of 16: text that just fits gets no ellipsis.
        QTest::newRow("fits") << "Changes applied." << 16 << "Changes applied.";
        // The 24 units before the path stay, which leaves 16 of the 40: 7 for the start of the
        // path, one for the ellipsis and 8 for the end. In each shortened row the end gets one or
        // two units more than the start.
        QTest::newRow("path at the end")
            << "Error saving results to /home/lab/studies/2026/spring/results!" << 40
            << "Error saving results to /home/l" + e + "results!";
        QTest::newRow("path holding blanks")
            << "Error saving results to /home/lab/my studies/spring 2026/results!" << 45
            << "Error saving results to /home/lab" + e + "26/results!";
        QTest::newRow("path after other sentences")
            << "Running test completed. 1 picture not shown: record 2. Error saving results to /home/lab/results!"
            << 90 << "Running test completed. 1 picture not shown: record 2. Error saving results to /hom" + e + "sults!";
        QTest::newRow("no path: the longest word")
            << "Results saved to demo_with_a_very_long_list_name_2026-12-16_101502.csv." << 40
            << "Results saved to demo_with_" + e + "_101502.csv.";
        // The words before the path already take 24 units, so the text is cut as a whole: 4 units,
        // the ellipsis and 5 units.
        QTest::newRow("too narrow even for the path's ends")
            << "Error saving results to /home/lab/studies/2026/spring/results!" << 10 << "Erro" + e + "ults!";
    }
    void elide()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, shown);
        QCOMPARE(statusline::elide(text, width, units), shown);
    }

    void elideKeepsCharactersWhole()
    {
        // Two UTF-16 units long, so a cut made by counting units can fall inside it. A lone half
        // does not survive the trip to UTF-8 and back.
        const QString bird = QStringLiteral("\U0001F426");
        const QString text = "Error saving results to /tmp/" + bird.repeated(20) + "/x!";
        for (int width = 1; width < text.size(); ++width) {
            const QString shown = statusline::elide(text, width, units);
            QVERIFY(shown.size() <= std::max(width, 1));
            // No half of a character beyond U+FFFF is left over.
            QCOMPARE(QString::fromUtf8(shown.toUtf8()), shown);
            // At width 1 the ellipsis may need all the room.
            QVERIFY(shown.endsWith(QLatin1Char('!')) || width < 2);
        }
    }

    void mainWindowShowsStartAndEnd()
    {
        AppFixture app;
        app.create();
        app.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.main()));
        const int defaultWidth = app.main().width();
        auto* line = app.main().MainStatusBar->findChild<StatusLine*>(QStringLiteral("statusText"));
        QVERIFY(line);
        const QString message = "Running test completed. Error saving results to " + kLongPath + "!";

        const auto check = [&](bool whole) {
            QTRY_VERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width());
            QCOMPARE(app.main().statusText(), message);
            if (whole) {
                QCOMPARE(line->text(), message);
                QVERIFY(line->toolTip().isEmpty());
            } else {
                QVERIFY(line->text().startsWith(QStringLiteral("Running test completed. Error saving results to /")));
                QVERIFY(line->text().endsWith(QStringLiteral("results!")));
                QVERIFY(line->text().contains(QChar(0x2026)));
                QCOMPARE(line->toolTip(), message);
            }
        };
        app.main().setStatus(message);
        // The message does not widen the window.
        QCOMPARE(app.main().width(), defaultWidth);
        check(false);

        // Wide enough for all of it, then back.
        app.main().resize(line->fontMetrics().horizontalAdvance(message) + 200, app.main().height());
        // Needed before the check: the old elided text also fits the wider line, so the check's
        // own wait would end too early.
        QTRY_COMPARE(line->text(), message);
        check(true);
        app.main().resize(defaultWidth, app.main().height());
        // The same the other way round: until the resize reaches the label, the full text still
        // fits.
        QTRY_VERIFY(line->text() != message);
        check(false);

        // A short message that follows shows as it is.
        app.main().setStatus(QStringLiteral("Changes applied."));
        QCOMPARE(line->text(), QStringLiteral("Changes applied."));
        QVERIFY(line->toolTip().isEmpty());
    }
};

FLICKMARROW_TEST(TestStatusLine)
#include "test_statusline.moc"
