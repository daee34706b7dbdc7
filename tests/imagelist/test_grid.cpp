// How the table shows the list: column widths, long cells, missing pictures.
#include "imagelist/picturecheck.h"
#include "support/appfixture.h"
#include "support/testmain.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {
QVariant shown(const StringGrid& grid, int col, int row, int role)
{
    return grid.model()->data(grid.model()->index(row - 1, col), role);
}

bool marked(const StringGrid& grid, int row)
{
    return shown(grid, 2, row, Qt::ForegroundRole).isValid()
           && shown(grid, 2, row, Qt::ToolTipRole).toString().startsWith(QStringLiteral("Picture file not found"));
}

void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

class TestGridDisplay : public QObject {
    Q_OBJECT
private slots:
    // Filename takes the width the other columns leave; the user can still
    // drag every border, and the others keep their widths.
    void filenameTakesTheFreeWidth()
    {
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/x/a.jpg"}});
        app.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.main()));
        StringGrid& grid = app.grid();
        const auto others = [&grid] { return grid.colWidth(0) + grid.colWidth(1) + grid.colWidth(3); };
        for (const QSize size : {QSize(1400, 800), QSize(900, 600), QSize(640, 480)}) {
            app.main().resize(size);
            QTRY_COMPARE(app.main().size(), size);
            QCOMPARE(grid.colWidth(0), 64);
            QCOMPARE(grid.colWidth(1), 89);
            QCOMPARE(grid.colWidth(3), 119);
            QCOMPARE(grid.colWidth(2), std::max(StringGrid::kFilenameMinWidth, grid.viewport()->width() - others()));
        }
        app.main().resize(1400, 800);
        QTRY_COMPARE(grid.colWidth(2), grid.viewport()->width() - others());
        QVERIFY(grid.colWidth(2) > 900);
        QCOMPARE(grid.horizontalScrollBar()->maximum(), 0);
        // Dragging the Label border wider takes the room from Filename.
        grid.horizontalHeader()->resizeSection(1, 300);
        QCOMPARE(grid.colWidth(1), 300);
        QCOMPARE(grid.colWidth(2), grid.viewport()->width() - others());
        // Filename itself can be dragged too.
        grid.horizontalHeader()->resizeSection(2, 1500);
        QCOMPARE(grid.colWidth(2), 1500);
        QTRY_VERIFY(grid.horizontalScrollBar()->maximum() > 0);
    }

    // A huge cell is shown by its beginning and end; the cell itself keeps
    // every character for copies, files and printing.
    void longCellsShownShortened()
    {
        AppFixture app;
        app.create();
        const QString path = QStringLiteral("/data/") + QString(5'000'000, QLatin1Char('d')) + QStringLiteral("/last.jpg");
        const QString label = QStringLiteral("start ") + QString(3'000'000, QLatin1Char('x')) + QStringLiteral(" end");
        app.setRecords({{label, path}});
        StringGrid& grid = app.grid();
        QCOMPARE(grid.cell(2, 1), path);
        QCOMPARE(grid.cell(1, 1), label);

        const QString shownPath = shown(grid, 2, 1, Qt::DisplayRole).toString();
        QVERIFY(shownPath.size() <= ListDocument::kShownLimit + 1);
        QVERIFY(shownPath.startsWith(QStringLiteral("/data/")));
        QVERIFY(shownPath.endsWith(QStringLiteral("/last.jpg")));
        const QString shownLabel = shown(grid, 1, 1, Qt::DisplayRole).toString();
        QVERIFY(shownLabel.startsWith(QStringLiteral("start ")) && shownLabel.endsWith(QStringLiteral(" end")));
        QVERIFY(shownLabel.contains(QChar(0x2026)));
        const QString tip = shown(grid, 2, 1, Qt::ToolTipRole).toString();
        QVERIFY(tip.size() <= ListDocument::kTipLimit + 64);
        QVERIFY(tip.endsWith(QStringLiteral("/last.jpg")));

        // Short texts are shown whole, and so is a normal path's tooltip.
        grid.setCell(2, 1, QStringLiteral("/x/a.jpg"));
        QCOMPARE(shown(grid, 2, 1, Qt::DisplayRole).toString(), QStringLiteral("/x/a.jpg"));
        QVERIFY(shown(grid, 2, 1, Qt::ToolTipRole).toString().endsWith(QStringLiteral("/x/a.jpg")));
        // Never cut inside a character outside the basic plane.
        const QString emoji = QString::fromUtf8("\U0001F600").repeated(2000);
        grid.setCell(1, 1, emoji);
        const QString cut = shown(grid, 1, 1, Qt::DisplayRole).toString();
        QVERIFY(!cut.front().isLowSurrogate() && cut.at(cut.indexOf(QChar(0x2026)) - 1).isLowSurrogate());
        QVERIFY(cut.at(cut.indexOf(QChar(0x2026)) + 1).isHighSurrogate());
    }

    // A record whose picture is gone is marked, and the mark goes when the
    // file comes back; relative names resolve against the list's folder.
    void missingPictureMarked_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("savedList");
        QTest::newRow("absolute name") << false << true;
        QTest::newRow("relative to the list file") << true << true;
        QTest::newRow("relative to the working folder") << true << false;
    }
    void missingPictureMarked()
    {
        QFETCH(bool, relative);
        QFETCH(bool, savedList);
        AppFixture app;
        app.create();
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("cat.bmp"));
        touch(picture);
        if (savedList)
            app.main().ListFileName = folder.filePath(QStringLiteral("list.csv"));
        else
            QDir::setCurrent(folder.path());
        const QString name = relative ? QStringLiteral("cat.bmp") : picture;
        app.setRecords({{"present", name}, {"never there", QStringLiteral("dog.bmp")}, {"no file", QString()}});
        StringGrid& grid = app.grid();
        QVERIFY(!marked(grid, 1));
        QVERIFY(marked(grid, 2));
        QVERIFY(!marked(grid, 3)); // an empty name has nothing to mark
        QVERIFY(shown(grid, 2, 2, Qt::DecorationRole).isValid());

        QVERIFY(QFile::remove(picture));
        QVERIFY(!marked(grid, 1)); // kept until looked at again
        grid.recheckPictures();
        QVERIFY(marked(grid, 1));
        touch(picture);
        grid.recheckPictures();
        QVERIFY(!marked(grid, 1));
        // A changed name is looked at afresh.
        grid.setCell(2, 1, QStringLiteral("/no/such/folder/cat.bmp"));
        QVERIFY(marked(grid, 1));
    }

    // Only the rows drawn are looked at, so a long list stays quick.
    void longListChecksVisibleRowsOnly()
    {
        AppFixture app;
        app.create();
        QList<QPair<QString, QString>> records;
        for (int i = 0; i < 100'000; ++i)
            records.append({QString(), QStringLiteral("/no/such/%1.jpg").arg(i)});
        app.setRecords(records);
        app.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.main()));
        app.grid().viewport()->repaint();
        const std::size_t checked = app.grid().pictureCheck().checkedRows();
        QVERIFY(checked > 0);
        QVERIFY2(checked < 200, qPrintable(QString::number(checked)));
        app.grid().scrollToBottom();
        app.grid().viewport()->repaint();
        QVERIFY(marked(app.grid(), 100'000));
        QVERIFY(app.grid().pictureCheck().checkedRows() < 400);
    }

    // During a run the table moves to the new record once the event at hand
    // is handled; otherwise, and after the run, at once.
    void selectionScrolledAfterTheEventDuringARun()
    {
        AppFixture app;
        app.create();
        QList<QPair<QString, QString>> records;
        for (int i = 0; i < 300; ++i)
            records.append({QString(), QStringLiteral("/no/such/%1.jpg").arg(i)});
        app.setRecords(records);
        app.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.main()));
        StringGrid& grid = app.grid();
        const auto inView = [&](int row) {
            return grid.viewport()->rect().contains(grid.visualRect(grid.model()->index(row - 1, 1)));
        };
        QVERIFY(!inView(250));
        grid.setScrollAfterEvent(true);
        grid.selectRow(250);
        QCOMPARE(grid.selection().top, 250);
        QVERIFY(!inView(250));
        QTRY_VERIFY(inView(250));
        // Turned off with a move still due: the table is there at once.
        grid.selectRow(3);
        QVERIFY(!inView(3));
        grid.setScrollAfterEvent(false);
        QVERIFY(inView(3));
        grid.selectRow(280);
        QVERIFY(inView(280));
        QVERIFY(grid.hasAutoScroll());
    }

    // The table shows the main window's list document, and its selection is
    // the document's current record both ways: a record the run makes
    // current is selected, and a selection the user makes (a range, too:
    // its top row) becomes the current record, which a range keeps.
    void selectionIsTheCurrentRecord()
    {
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/no/a.jpg"}, {"b", "/no/b.jpg"}, {"c", "/no/c.jpg"}, {"d", "/no/d.jpg"}});
        StringGrid& grid = app.grid();
        ListDocument& document = app.main().document();
        QCOMPARE(&grid.document(), &document);
        QCOMPARE(document.cell(1, 3), QStringLiteral("c"));
        document.setCurrentRecord(3);
        QCOMPARE(grid.selection(), (GridRect{1, 3, 3, 3}));
        grid.setSelection({1, 2, 3, 4});
        QCOMPARE(document.currentRecord(), 2);
        document.setCurrentRecord(2);
        QCOMPARE(grid.selection(), (GridRect{1, 2, 3, 4}));
        grid.selectRow(4);
        QCOMPARE(document.currentRecord(), 4);
    }
};

FLICKMARROW_TEST(TestGridDisplay)
#include "test_grid.moc"
