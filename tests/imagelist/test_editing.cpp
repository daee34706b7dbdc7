// Tests of adding and removing pictures in the list: labels, renumbering, selection.
#include "common/workingdir.h"
#include "labelscript.h"
#include "support/testmain.h"

#include <QAction>
#include <QTemporaryDir>

namespace {
// The records of the grid as (number, label, file) rows, without the trailing row.
QList<QStringList> records(const StringGrid& grid)
{
    // Row 0 is the header and the last row the trailing one, so a grid of two rows gives an empty
    // list. Cells are addressed column first, then row.
    QList<QStringList> out;
    for (int r = 1; r < grid.rowCount() - 1; ++r)
        out << QStringList{grid.cell(0, r), grid.cell(1, r), grid.cell(2, r), grid.cell(3, r)};
    return out;
}
} // namespace

// Each test queues its answers in the fixture's dialogs first and then runs the command, since the
// label dialogs open and close within that one call. What the dialogs were asked and what they
// showed is compared afterwards.
class TestAddImages : public QObject {
    Q_OBJECT
private slots:
    void addThreeToEmptyList_data()
    {
        QTest::addColumn<bool>("labelsTyped");
        QTest::newRow("labels typed") << true;
        // Cancelling a label dialog does not drop its picture: all three records are still
        // expected, with empty labels.
        QTest::newRow("every label dialog cancelled") << false;
    }
    void addThreeToEmptyList()
    {
        QFETCH(bool, labelsTyped);
        QTemporaryDir pictures;
        AppFixture app;
        app.create();
        // Deliberately not in alphabetical order, as the records must keep the order of the
        // answer. Only the folder exists; the picture files are never created, so adding them
        // cannot depend on reading them.
        const QStringList files{pictures.filePath("c.jpg"), pictures.filePath("a.bmp"), pictures.filePath("b.ico")};
        app.dialogs.openAnswers = {files};
        // The scripts hold a reference to this list, so it has to live until the command has
        // returned.
        QList<LabelSeen> seen;
        // The blanks around "second" must reach the grid untrimmed, and an empty label is accepted
        // with OK.
        for (const char* label : {"first", " second ", ""})
            app.dialogs.dialogScripts << answerLabel(app, seen, label, labelsTyped);

        app.main().AddImages1->trigger();

        QVERIFY(app.dialogs.unexpected.isEmpty());
        QCOMPARE(app.dialogs.shown, QStringList(3, "Edit Label"));
        // Each label dialog opened on its own new row, marked and empty.
        const QList<LabelSeen> expectSeen{{{1, 1, 3, 1}, "", "-1"}, {{1, 2, 3, 2}, "", "-1"}, {{1, 3, 3, 3}, "", "-1"}};
        // While its dialog is open, a new row carries -1 in column 0. The running numbers 1 to 3
        // are seen only once the command is done.
        QCOMPARE(seen, expectSeen);
        const QStringList labels = labelsTyped ? QStringList{"first", " second ", ""} : QStringList(3, QString());
        const QList<QStringList> expect{{"1", labels[0], files[0], ""},
                                        {"2", labels[1], files[1], ""},
                                        {"3", labels[2], files[2], ""}};
        QCOMPARE(records(app.grid()), expect);
        // Header, three records and the trailing row.
        QCOMPARE(app.grid().rowCount(), 5);
        QCOMPARE(app.grid().row(4), GridRow{});
        // The row added last stays selected.
        QCOMPARE(app.grid().selection(), (GridRect{1, 3, 3, 3}));
        QCOMPARE(app.main().statusText(), QStringLiteral("New images inserted."));
        QCOMPARE(QDir(workingdir::current()), QDir(pictures.path()));
        // Adding pictures to a new list gives it no file name.
        QVERIFY(app.main().ListFileName.isEmpty());

        const Dialogs::FileRequest& request = app.dialogs.openRequests.at(0);
        QCOMPARE(request.title, QStringLiteral("Add New Images"));
        QVERIFY(request.multiple);
        QVERIFY(request.preview);
        QVERIFY(request.directory.isEmpty());
        // The combined filter and six others. Each extension must turn up in exactly two of them:
        // the combined one and one more.
        QCOMPARE(request.filters.size(), 7);
        QCOMPARE(request.filters.first(), QStringLiteral("All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf)"));
        for (const char* ext : {"jpg", "jpeg", "bmp", "ico", "emf", "wmf"})
            QCOMPARE(request.filters.filter(QStringLiteral("*.%1").arg(QLatin1String(ext))).size(), 2);
    }

    void cancelledPictureDialogChangesNothing()
    {
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/x/a.jpg"}});
        app.main().setStatus(QStringLiteral("before"));
        const QString cwd = workingdir::current();
        QVERIFY(!app.main().AddImages()); // no answer queued: the dialog is cancelled
        QCOMPARE(app.dialogs.openRequests.size(), 1);
        QVERIFY(app.dialogs.shown.isEmpty());
        // Header, the one record and the trailing row, as before the call.
        QCOMPARE(app.grid().rowCount(), 3);
        QCOMPARE(app.main().statusText(), QStringLiteral("before"));
        QCOMPARE(workingdir::current(), cwd);
    }

    void appendsToOpenedListAndRenumbers()
    {
        // Column 0 of an opened list may hold any numbers; a file already
        // listed is added again as a record of its own.
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/x/a.jpg"}, {"b", "/x/b.jpg"}, {"c", "/x/c.jpg"}});
        // Numbers out of order and in different spellings, to show that column 0 is rewritten from
        // the row position and not continued from the highest value: the new record becomes 4, not
        // 13.
        app.grid().setCell(0, 1, QStringLiteral("7"));
        app.grid().setCell(0, 2, QStringLiteral("3.0"));
        app.grid().setCell(0, 3, QStringLiteral("12"));
        // A reaction time in an old record, which has to stay with that record when pictures are
        // appended.
        app.grid().setCell(3, 2, QStringLiteral("1.5"));
        QList<LabelSeen> seen;
        app.dialogs.openAnswers = {{"/x/b.jpg"}};
        app.dialogs.dialogScripts << answerLabel(app, seen, "again");
        QVERIFY(app.main().AddImages());
        const QList<QStringList> expect{{"1", "a", "/x/a.jpg", ""},
                                        {"2", "b", "/x/b.jpg", "1.5"},
                                        {"3", "c", "/x/c.jpg", ""},
                                        {"4", "again", "/x/b.jpg", ""}};
        QCOMPARE(records(app.grid()), expect);
        QCOMPARE(app.grid().row(5), GridRow{});
    }

    void missingFolderKeepsWorkingDirectory()
    {
        // The folder of the first picture decides the working directory; when
        // it is gone the directory stays, and the pictures are added anyway.
        AppFixture app;
        app.create();
        const QString cwd = workingdir::current();
        // Two pictures, so that the missing folder is shown to stop neither the first nor the one
        // after it.
        app.dialogs.openAnswers = {{"/no/such/folder/a.jpg", "/no/such/folder/b.jpg"}};
        QList<LabelSeen> seen;
        app.dialogs.dialogScripts << answerLabel(app, seen, "a") << answerLabel(app, seen, "b");
        QVERIFY(app.main().AddImages());
        QCOMPARE(workingdir::current(), cwd);
        QCOMPARE(app.grid().rowCount(), 4);
        QCOMPARE(app.grid().cell(2, 2), QStringLiteral("/no/such/folder/b.jpg"));
        QCOMPARE(app.main().statusText(), QStringLiteral("New images inserted."));
    }
};

FLICKMARROW_TEST(TestAddImages)

class TestRemoveImages : public QObject {
    Q_OBJECT
private slots:
    // An empty list of answers means that no question may be asked. The remaining labels also tell
    // the test how many rows to expect and which old row each one came from.
    void remove_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("remaining"); // labels left, in order
        QTest::addColumn<QString>("status");
        // Four records a..d in rows 1..4, trailing row 5.
        const QStringList all{"a", "b", "c", "d"};
        QTest::newRow("rows 2 to 3") << 2 << 3 << QList<bool>{true} << QStringList{"a", "d"} << "Selected images removed.";
        // The selection may reach into the trailing row. Records c and d go, but the list still
        // ends in one empty row.
        QTest::newRow("row 3 to trailing row") << 3 << 5 << QList<bool>{true} << QStringList{"a", "b"} << "Selected images removed.";
        QTest::newRow("first row only") << 1 << 1 << QList<bool>{true} << QStringList{"b", "c", "d"} << "Selected images removed.";
        QTest::newRow("last record") << 4 << 4 << QList<bool>{true} << QStringList{"a", "b", "c"} << "Selected images removed.";
        QTest::newRow("everything") << 1 << 5 << QList<bool>{true} << QStringList{} << "Selected images removed.";
        QTest::newRow("answered no") << 2 << 3 << QList<bool>{false} << all << "before";
        // With the top of the selection on the trailing row there is nothing to remove, so the
        // command reports that without asking.
        QTest::newRow("trailing row selected") << 5 << 5 << QList<bool>{} << all << "No images found!";
    }
    void remove()
    {
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, remaining);
        QFETCH(QString, status);
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/x/a.jpg"}, {"b", "/x/b.jpg"}, {"c", "/x/c.jpg"}, {"d", "/x/d.jpg"}});
        // Gives each record a time that names its old row, so cells mixed up between records would
        // show: c gets 3.5.
        for (int r = 1; r <= 4; ++r)
            app.grid().setCell(3, r, QString::number(r) + ".5");
        const GridRow header = app.grid().row(0);
        app.main().setStatus(QStringLiteral("before"));
        app.grid().setSelection({1, top, 3, bottom});
        app.dialogs.answers = answers;

        app.main().RemoveImages1->trigger();

        QVERIFY(app.dialogs.unexpected.isEmpty());
        // Catches a question that was left out as well as one too many.
        QCOMPARE(app.dialogs.questions.size(), answers.size());
        if (!answers.isEmpty())
            QCOMPARE(app.dialogs.questions.first(), QStringLiteral("Do you really want to remove the selected images?"));
        QCOMPARE(app.main().statusText(), status);
        // Two more for the header and the trailing row: removing rows 2 to 3 of four records
        // leaves 2 + 2 = 4.
        QCOMPARE(app.grid().rowCount(), int(remaining.size()) + 2);
        QCOMPARE(app.grid().row(0), header);
        // The rows that stay keep all their cells and are numbered afresh.
        for (int r = 1; r <= remaining.size(); ++r) {
            const QString& label = remaining[r - 1];
            // Labels a to d stood in rows 1 to 4, so the letter gives the old row. After rows 2 to
            // 3 are removed, d is in row 2 and must read 2, d, /x/d.jpg, 4.5.
            const int old = label.at(0).unicode() - 'a' + 1;
            const GridRow expect{QString::number(r), label, "/x/" + label + ".jpg", QString::number(old) + ".5"};
            QCOMPARE(app.grid().row(r), expect);
        }
        QCOMPARE(app.grid().row(app.grid().rowCount() - 1), GridRow{});
        // When nothing was removed, the selection must be left alone too. Where it ends up after a
        // removal is not checked here.
        if (status == "before" || status == "No images found!")
            QCOMPARE(app.grid().selection(), (GridRect{1, top, 3, bottom}));
        // Growing the grid again brings no removed text back.
        app.grid().setRowCount(7);
        // The grid had six rows at first, so seven bring back every row that was given up. With a
        // and d left, rows 3 to 6 must be blank.
        for (int r = int(remaining.size()) + 1; r < 7; ++r)
            QCOMPARE(app.grid().row(r), GridRow{});
    }

    void selectAllThenRemoveEmptiesList()
    {
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/x/a.jpg"}, {"b", "/x/b.jpg"}, {"c", "/x/c.jpg"}});
        app.dialogs.answers = {true};
        app.main().SelectAll1->trigger();
        app.main().RemoveImages1->trigger();
        // The header and one empty row are the smallest grid a removal leaves.
        QCOMPARE(app.grid().rowCount(), 2);
        QCOMPARE(app.grid().row(0), (GridRow{"Image", "Label", "Filename", "Reaction time"}));
        QCOMPARE(app.grid().row(1), GridRow{});
        QCOMPARE(app.main().statusText(), QStringLiteral("Selected images removed."));
        // Nothing left to remove.
        app.main().RemoveImages1->trigger();
        QCOMPARE(app.main().statusText(), QStringLiteral("No images found!"));
        // Still the one question from the first removal; the second run stopped before asking.
        QCOMPARE(app.dialogs.questions.size(), 1);
    }

    void onlyTopRowIsTested()
    {
        // An opened list may hold rows that are no records; they go with the
        // selection when the top row is a record, and stop it when it is not.
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/x/a.jpg"}, {"b", "/x/b.jpg"}, {"c", "/x/c.jpg"}});
        // Text that is no number makes row 2 something other than a record, though its label and
        // file are still there.
        app.grid().setCell(0, 2, QStringLiteral("note"));
        // Row 3 is a record, but the top row decides, so nothing is removed and no question needs
        // an answer.
        app.grid().setSelection({1, 2, 3, 3});
        app.main().RemoveImages();
        QCOMPARE(app.main().statusText(), QStringLiteral("No images found!"));
        QCOMPARE(app.grid().rowCount(), 5);
        app.dialogs.answers = {true};
        // Now the top row is a record, and the note row below it is removed along with it. Only c
        // is left, renumbered from 3 to 1.
        app.grid().setSelection({1, 1, 3, 2});
        QVERIFY(app.main().RemoveImages());
        QCOMPARE(records(app.grid()), (QList<QStringList>{{"1", "c", "/x/c.jpg", ""}}));
    }
};

FLICKMARROW_TEST(TestRemoveImages)
#include "test_editing.moc"
