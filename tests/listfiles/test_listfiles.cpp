// Tests of opening and saving lists from the main window, and failed or refused files.
#include "common/atomicfile.h"
#include "common/textfile.h"
#include "common/workingdir.h"
#include "imagelist/listfile.h"
#include "settings/optionsform.h"
#include "support/appfixture.h"
#include "support/testmain.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Tests compare the whole question, with %1 replaced by the full path through arg(), so a change
// of wording in the program must be repeated here.
const QString kOverwrite = QStringLiteral("The file %1 already exists. Do you want to overwrite it?");
const QString kLooseChanges = QStringLiteral("Loose changes and create new list?");

// Confirms the options dialog, optionally with another delimiter and quoting.
std::function<int(QDialog&)> confirmOptions(const QString& delimiter = {}, const QString& quoting = {})
{
    // The strings are captured by value because the script runs later, when the dialog is shown,
    // long after the arguments are gone.
    return [delimiter, quoting](QDialog& dialog) {
        // The cast is unchecked, so this script may be queued only where the next dialog shown is
        // the options form.
        auto& form = static_cast<TOptionsForm&>(dialog);
        // An empty string leaves the field as the dialog opened it. So confirmOptions() without
        // arguments accepts whatever the program offers at that moment.
        if (!delimiter.isEmpty())
            form.delimiterCombobox->setEditText(delimiter);
        if (!quoting.isEmpty())
            form.quotingCombobox->setEditText(quoting);
        return int(QDialog::Accepted);
    };
}
// Rejects the dialog without touching a field, for the paths where the user backs out of the
// options.
std::function<int(QDialog&)> cancelOptions()
{
    return [](QDialog&) { return int(QDialog::Rejected); };
}

// The file's bytes; a marker that no file holds when it is missing.
QByteArray readAll(const QString& path)
{
    return textfile::readBytes(path).value_or(QByteArray("<missing>"));
}

// QVERIFY returns from this helper alone: if the file can't be opened, the failure is recorded but
// the calling test runs on. The bytes are flushed and the file closed when f goes out of scope, so
// it can be read right after the call.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// "Open List" picks `path`, the options are confirmed and the current list
// may go.
void answerOpen(AppFixture& app, const QString& path)
{
    // File choice, dialog script and yes/no answer go into three separate queues, so their order
    // here doesn't matter, but all must be filled before the list is opened.
    app.dialogs.openAnswers << QStringList{path};
    app.dialogs.dialogScripts << confirmOptions();
    app.dialogs.answers << true;
}

// Takes a copy of the whole grid, with the header in row 0 and the empty row at the end, so
// comparing two snapshots also catches a changed header or a missing last row.
std::vector<GridRow> allRows(const StringGrid& grid)
{
    std::vector<GridRow> rows;
    for (int r = 0; r < grid.rowCount(); ++r)
        rows.push_back(grid.row(r));
    return rows;
}

// A list whose cells try every rule of the format.
void fillTrickyList(const AppFixture& app)
{
    // The labels contain each delimiter and quoting character that saveAsThenOpen uses (; , | and
    // both quotes), so whichever pair is chosen, some cell needs escaping. There is also a label
    // that looks like a number, an empty one, and a path with a non-ASCII letter.
    app.setRecords({{"a \"quoted\" word; more", "/p/zoë/a.jpg"},
                    {"42", "/p/b.jpg"},
                    {"", "/p/c d.jpg"},
                    {"'single' | pipe, comma", "/p/\"e\".jpg"}});
    // setCell takes the column first, then the row; column 3 is the reaction time. The 17 decimals
    // would be lost if the cell were turned into a double and printed shorter, and "1:0.999" is no
    // plain number. Row 3 stays without a time.
    app.grid().setCell(3, 1, QStringLiteral("0.52300000000000001"));
    app.grid().setCell(3, 2, QStringLiteral("1:0.999"));
    app.grid().setCell(3, 4, QStringLiteral("12"));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one of the same name. Each test creates its own AppFixture, queues the answers the dialogs will
// need, runs the action, and then checks what app.dialogs recorded along with the grid, the status
// text and the files.
class TestListFiles : public QObject {
    Q_OBJECT
private slots:
    void saveAsThenOpen_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("quoting");
        QTest::newRow("defaults") << ";"
                                  << "\"";
        QTest::newRow("comma and apostrophe") << ","
                                              << "'";
        QTest::newRow("pipe") << "|"
                              << "\"";
    }
    void saveAsThenOpen()
    {
        QFETCH(QString, delimiter);
        QFETCH(QString, quoting);
        QTemporaryDir lists;
        const QString path = lists.filePath(QStringLiteral("my list.csv"));
        AppFixture app;
        app.create();
        fillTrickyList(app);
        // Taken before saving, as the reference for the grid after the file has been read back.
        const std::vector<GridRow> saved = allRows(app.grid());

        app.dialogs.saveAnswers << path;
        app.dialogs.dialogScripts << confirmOptions(delimiter, quoting);
        app.main().SaveListAs1->trigger();
        QCOMPARE(app.main().statusText(), QStringLiteral("List saved to ") + path + '.');
        QCOMPARE(app.main().ListFileName, path);
        // Saving moves the working folder to the list's folder.
        QCOMPARE(QDir(workingdir::current()), QDir(lists.path()));
        const QByteArray bytes = readAll(path);
        // The last record also ends with a line break. No cell of this list contains one, so
        // counting CRLF pairs counts the written rows.
        QVERIFY(bytes.endsWith("\r\n"));
        QCOMPARE(bytes.count("\r\n"), 5); // the header and four records, not the empty row
        const Dialogs::FileRequest& save = app.dialogs.saveRequests.at(0);
        QCOMPARE(save.title, QStringLiteral("Save List As"));
        QCOMPARE(save.filters.size(), 3);
        QVERIFY(save.filters[0].startsWith(QStringLiteral("Structured text (CSV)")));

        // With false the list is dropped without a question; the check of the questions below
        // finds just the one asked on opening.
        QVERIFY(app.main().NewList(false));
        // Leaves the list's folder, so the later check of the working folder can't pass merely
        // because saving had already gone there.
        QDir::setCurrent(QDir::tempPath());
        // The options are confirmed unchanged here, so the rows with a comma or pipe pass only if
        // the dialog still offers the delimiter and quoting chosen for saving.
        answerOpen(app, path);
        app.main().OpenList1->trigger();
        QCOMPARE(app.main().statusText(), QStringLiteral("List ") + path + QStringLiteral(" opened."));
        QCOMPARE(allRows(app.grid()), saved);
        QCOMPARE(app.main().ListFileName, path);
        QCOMPARE(QDir(workingdir::current()), QDir(lists.path()));
        QCOMPARE(app.dialogs.questions, QStringList{kLooseChanges});
        // Once for saving and once for opening.
        QCOMPARE(app.dialogs.shown, QStringList(2, QStringLiteral("Options")));
        const Dialogs::FileRequest& open = app.dialogs.openRequests.at(0);
        QCOMPARE(open.title, QStringLiteral("Open List"));
        QCOMPARE(open.filters, save.filters);
        // The file dialog doesn't insist on an existing file, so a mistyped name gets through to
        // the program; openMissingFile covers what follows.
        QVERIFY(!open.mustExist && !open.multiple);
        QVERIFY(app.dialogs.unexpected.isEmpty());
    }

    void plainSave()
    {
        QTemporaryDir lists;
        const QString path = lists.filePath(QStringLiteral("list.txt"));
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/p/a.jpg"}});
        // Without a name, Save asks like Save As.
        app.dialogs.saveAnswers << path;
        app.dialogs.dialogScripts << confirmOptions();
        QVERIFY(app.main().SaveList(false));
        QCOMPARE(app.dialogs.saveRequests.size(), 1);
        // The record number is written bare, while texts and the empty reaction time are quoted.
        QCOMPARE(readAll(path),
                 QByteArray("\"Image\";\"Label\";\"Filename\";\"Reaction time\"\r\n1;\"a\";\"/p/a.jpg\";\"\"\r\n"));
        // With a name, it rewrites the file without any dialog.
        app.grid().setCell(3, 1, QStringLiteral("0.25"));
        app.main().SaveList1->trigger();
        QCOMPARE(app.dialogs.saveRequests.size(), 1);
        QCOMPARE(app.dialogs.shown.size(), 1);
        QVERIFY(app.dialogs.questions.isEmpty());
        // The same cell went from "" to a bare 0.25: a number loses the quotes that the empty text
        // had.
        QVERIFY(readAll(path).endsWith("1;\"a\";\"/p/a.jpg\";0.25\r\n"));
        QCOMPARE(app.main().statusText(), QStringLiteral("List saved to ") + path + '.');
    }

    void saveOverExisting_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("optionsConfirmed");
        // Answering no means the options never appear, so optionsConfirmed is false here; the test
        // also uses that flag as the expected result of SaveList.
        QTest::newRow("no to the question") << false << false;
        QTest::newRow("options cancelled") << true << false;
        QTest::newRow("both confirmed") << true << true;
    }
    void saveOverExisting()
    {
        QFETCH(bool, overwrite);
        QFETCH(bool, optionsConfirmed);
        QTemporaryDir lists;
        const QString path = lists.filePath(QStringLiteral("old.csv"));
        writeAll(path, "old contents\r\n");
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/p/a.jpg"}});
        // A name unlike the chosen one, so a refused save can be seen to leave the current name
        // alone.
        app.main().ListFileName = QStringLiteral("/elsewhere/before.csv");
        app.main().setStatus(QStringLiteral("before"));
        app.dialogs.saveAnswers << path;
        app.dialogs.answers << overwrite;
        // Queued in every case, but it stays unused when the overwrite question is answered no.
        app.dialogs.dialogScripts << (optionsConfirmed ? confirmOptions() : cancelOptions());

        QCOMPARE(app.main().SaveList(true), optionsConfirmed);
        QCOMPARE(app.dialogs.questions, QStringList{kOverwrite.arg(path)});
        // The question comes before the options, so a no leaves the options dialog unshown.
        QCOMPARE(app.dialogs.shown.size(), overwrite ? 1 : 0);
        if (optionsConfirmed) {
            QVERIFY(readAll(path).startsWith("\"Image\""));
            QCOMPARE(app.main().ListFileName, path);
        } else {
            QCOMPARE(readAll(path), QByteArray("old contents\r\n"));
            QCOMPARE(app.main().ListFileName, QStringLiteral("/elsewhere/before.csv"));
            QCOMPARE(app.main().statusText(), QStringLiteral("before"));
        }
        // No temporary file stays; a saved list has its run settings beside it.
        QCOMPARE(QDir(lists.path()).entryList(QDir::Files),
                 optionsConfirmed ? QStringList({"old.csv", "old.run"}) : QStringList{"old.csv"});
    }

    void saveCancelled()
    {
        AppFixture app;
        app.create();
        app.main().setStatus(QStringLiteral("before"));
        QVERIFY(!app.main().SaveList(true)); // no answer queued: the dialog is cancelled
        QCOMPARE(app.main().statusText(), QStringLiteral("before"));
        // Cancelling the file dialog ends the save before the options are reached.
        QVERIFY(app.dialogs.shown.isEmpty());
        QVERIFY(app.main().ListFileName.isEmpty());
    }

    void failedSaveKeepsOldFile()
    {
        QTemporaryDir lists;
        const QString path = lists.filePath(QStringLiteral("list.csv"));
        writeAll(path, "1;\"precious\";\"/p/a.jpg\";0.5\r\n");
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/p/a.jpg"}});
        app.dialogs.saveAnswers << path;
        app.dialogs.answers << true;
        app.dialogs.dialogScripts << confirmOptions();
        // Makes the write to this path fail for as long as the object lives, so it must exist
        // before SaveList is called.
        atomicfile::ScopedFailure failure(path);
        QVERIFY(!app.main().SaveList(true));
        QCOMPARE(app.main().statusText(), QStringLiteral("Error saving list!"));
        QCOMPARE(readAll(path), QByteArray("1;\"precious\";\"/p/a.jpg\";0.5\r\n"));
        // The chosen name becomes the current one even though the write failed.
        QCOMPARE(app.main().ListFileName, path);
        // Just the old list is left: neither a temporary file nor the list.run that a successful
        // save would put beside it.
        QCOMPARE(QDir(lists.path()).entryList(QDir::Files), QStringList{"list.csv"});
    }

    void saveIntoMissingFolder()
    {
        AppFixture app;
        app.create();
        const QString path = app.path(QStringLiteral("gone/list.csv"));
        // With a name already set, SaveList(false) asks nothing and goes straight to writing,
        // where the missing folder "gone" makes it fail.
        app.main().ListFileName = path;
        QVERIFY(!app.main().SaveList(false));
        QCOMPARE(app.main().statusText(), QStringLiteral("Error saving list!"));
        QVERIFY(!QFile::exists(path));
    }

    void openRefused_data()
    {
        QTest::addColumn<bool>("fileChosen");
        QTest::addColumn<bool>("optionsConfirmed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("questions");
        // Each row gets one step further than the one before: file dialog, options, question about
        // the current list. The two expected lists show where the program stopped.
        QTest::newRow("file dialog cancelled") << false << false << QStringList{} << QStringList{};
        QTest::newRow("options cancelled") << true << false << QStringList{"Options"} << QStringList{};
        QTest::newRow("no to the question") << true << true << QStringList{"Options"} << QStringList{kLooseChanges};
    }
    void openRefused()
    {
        QFETCH(bool, fileChosen);
        QFETCH(bool, optionsConfirmed);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, questions);
        QTemporaryDir lists;
        const QString path = lists.filePath(QStringLiteral("list.csv"));
        // The contents differ from the grid, so a load that went ahead despite the refusal would
        // show up in the comparison.
        writeAll(path, "\"x\"\r\n");
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/p/a.jpg"}, {"b", "/p/b.jpg"}});
        const std::vector<GridRow> before = allRows(app.grid());
        app.main().ListFileName = QStringLiteral("/p/current.csv");
        if (fileChosen)
            app.dialogs.openAnswers << QStringList{path};
        app.dialogs.dialogScripts << (optionsConfirmed ? confirmOptions() : cancelOptions());
        // The answer is no in all rows, but the question is reached only in the last one.
        app.dialogs.answers << false;
        QVERIFY(!app.main().OpenList());
        QCOMPARE(app.dialogs.shown, shown);
        QCOMPARE(app.dialogs.questions, questions);
        QCOMPARE(allRows(app.grid()), before);
        QCOMPARE(app.main().ListFileName, QStringLiteral("/p/current.csv"));
    }

    void openMissingFile()
    {
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/p/a.jpg"}});
        const QString typed = app.path(QStringLiteral("typo.csv"));
        answerOpen(app, typed);
        QVERIFY(!app.main().OpenList());
        QCOMPARE(app.main().statusText(), QStringLiteral("Error opening list!"));
        // The typed name is kept as the list's name although nothing could be read.
        QCOMPARE(app.main().ListFileName, typed);
        // The old record is gone: the list was replaced by a new one, header plus one empty row,
        // before the read failed.
        QCOMPARE(app.grid().rowCount(), 2);
        QCOMPARE(app.grid().cell(0, 0), QStringLiteral("Image"));
        QCOMPARE(app.grid().row(1), GridRow{});
    }

    void openShortFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::vector<GridRow>>("rows");
        const GridRow header{"Image", "Label", "Filename", "Reaction time"};
        QTest::newRow("empty file keeps the new list's header") << QByteArray() << std::vector<GridRow>{header, {}};
        // The line has no line break at its end and two of four fields; the missing ones become
        // empty cells, and an empty row still follows.
        QTest::newRow("one line replaces the header")
            << QByteArray("\"Bild\";\"Text\"") << std::vector<GridRow>{{"Bild", "Text", "", ""}, {}};
        // The blank line stays as an empty row instead of being skipped, and the fifth field is
        // dropped because the grid has four columns. The final CRLF adds no row beyond the usual
        // empty one.
        QTest::newRow("blank line mid-file, extra fields")
            << QByteArray("\"H\"\r\n\r\n7;\"x\";\"/p/x.jpg\";0.5;\"extra\"\r\n")
            << std::vector<GridRow>{{"H", "", "", ""}, {}, {"7", "x", "/p/x.jpg", "0.5"}, {}};
    }
    void openShortFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::vector<GridRow>, rows);
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/p/a.jpg"}, {"b", "/p/b.jpg"}});
        const QString path = app.path(QStringLiteral("short.csv"));
        writeAll(path, bytes);
        answerOpen(app, path);
        QVERIFY(app.main().OpenList());
        QCOMPARE(allRows(app.grid()), rows);
    }

    void lineBreaksSurviveSaveAndOpen()
    {
        QTemporaryDir lists;
        const QString path = lists.filePath(QStringLiteral("breaks.csv"));
        AppFixture app;
        app.create();
        // LF, CRLF and a lone CR each occur inside a cell. They must come back exactly as they
        // were, so the reader may neither split rows at breaks inside quotes nor convert one kind
        // into another.
        app.setRecords({{"cat", "/p/new\nline.jpg"}, {"two\r\nlines", "/p/a\rb.jpg"}, {"\"q\";x", "/p/c.jpg"}});
        // A lone point looks like part of a number but isn't one; it has to survive as text next
        // to the real number below it.
        app.grid().setCell(3, 1, QStringLiteral("."));
        app.grid().setCell(3, 2, QStringLiteral("0.5"));
        const std::vector<GridRow> saved = allRows(app.grid());
        app.dialogs.saveAnswers << path;
        app.dialogs.dialogScripts << confirmOptions();
        QVERIFY(app.main().SaveList(true));
        // Empties the grid, so the final comparison can't succeed on rows left over from before
        // the save.
        QVERIFY(app.main().NewList(false));
        answerOpen(app, path);
        QVERIFY(app.main().OpenList());
        QCOMPARE(allRows(app.grid()), saved);
    }

    void openRefusesWhatIsNoList_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("pipe") << "pipe";
        // This row is used as the path itself; the other three are names for something the test
        // creates. The device never reaches an end, so reading it to the end would never finish.
        QTest::newRow("device") << "/dev/zero";
        QTest::newRow("folder") << "folder";
        QTest::newRow("too large") << "large";
    }
    void openRefusesWhatIsNoList()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        QString path = what;
        if (what == QLatin1String("pipe")) {
            path = dir.filePath(QStringLiteral("pipe.csv"));
            // Opening a pipe for reading normally blocks until someone writes to it, and nobody
            // does here, so a program that simply opened it would hang the test.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what == QLatin1String("folder")) {
            path = dir.filePath(QStringLiteral("folder.csv"));
            QVERIFY(QDir().mkpath(path));
        } else if (what == QLatin1String("large")) {
            path = dir.filePath(QStringLiteral("large.csv"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the limit. Resizing sets the length without the test having to write
            // that much data.
            QVERIFY(file.resize(listfile::kMaxFileSize + 1));
        }
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/p/a.jpg"}});
        answerOpen(app, path);
        QVERIFY(!app.main().OpenList());
        QCOMPARE(app.main().statusText(), QStringLiteral("Error opening list!"));
        // As with a missing file, the refusal comes after the old list has made way for a new one.
        QCOMPARE(app.grid().rowCount(), 2);
        QCOMPARE(app.grid().cell(0, 0), QStringLiteral("Image"));
    }

    void saveAsIntoAnotherFolderRewritesRelativeNames()
    {
        QTemporaryDir root;
        QDir top(root.path());
        // The new list goes two folders below the old one, so a correct relative name has to climb
        // with "../../".
        QVERIFY(top.mkpath(QStringLiteral("study/pictures")) && top.mkpath(QStringLiteral("study/archive/2024"))
                && top.mkpath(QStringLiteral("shared")) && top.mkpath(QStringLiteral("elsewhere")));
        for (const char* name : {"study/pictures/a.jpg", "shared/b.jpg", "study/c.jpg"}) {
            QFile file(top.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString absolute = top.filePath(QStringLiteral("shared/b.jpg"));
        const QString oldList = top.filePath(QStringLiteral("study/list.csv"));
        const QString newList = top.filePath(QStringLiteral("study/archive/2024/list.csv"));
        AppFixture app;
        app.create();
        // The names cover a relative path, an absolute one, one with a leading "./", an empty one,
        // and a repeat of the first for the row that is turned into a non-record below.
        app.setRecords({{"a", "pictures/a.jpg"}, {"b", absolute}, {"c", "./c.jpg"}, {"d", ""}, {"e", "pictures/a.jpg"}});
        app.grid().setCell(0, 5, QStringLiteral("note")); // no record: left alone
        // The relative names count from the folder of this list, study, so "pictures/a.jpg" means
        // study/pictures/a.jpg. The file itself is never written.
        app.main().ListFileName = oldList;
        // The table has marked the pictures once (none is missing).
        const auto markedMissing = [&app](int row) {
            // Model rows start below the header, so grid row 1 is model row 0. The tooltip on the
            // file name column tells whether the picture was found.
            const QAbstractItemModel* model = app.grid().model();
            return model->data(model->index(row - 1, 2), Qt::ToolTipRole).toString().startsWith("Picture file not found");
        };
        // Asking now lets the table look the files up under the old names; the same question after
        // saving then shows whether it looks again. Rows 4 and 5 are left out, as one has no name
        // and the other is no record.
        for (int r = 1; r <= 3; ++r)
            QVERIFY(!markedMissing(r));

        app.dialogs.saveAnswers << newList;
        app.dialogs.dialogScripts << confirmOptions();
        QVERIFY(app.main().SaveList(true));
        // From study/archive/2024, two steps up lead to study, hence "../../pictures/a.jpg";
        // "./c.jpg" becomes "../../c.jpg" without its dot. The absolute and empty names stay, and
        // so does row 5, whose first column holds "note".
        const QStringList expected{"../../pictures/a.jpg", absolute, "../../c.jpg", "", "pictures/a.jpg"};
        // The rewritten names are looked at from the new folder: still found.
        for (int r = 1; r <= 3; ++r)
            QVERIFY2(!markedMissing(r), qPrintable(app.grid().cell(2, r)));
        QStringList shown;
        for (int r = 1; r <= 5; ++r)
            shown << app.grid().cell(2, r);
        QCOMPARE(shown, expected);
        // Each still names its file from the new list's folder, and the file
        // holds what the table shows.
        for (int r = 1; r <= 3; ++r)
            QVERIFY2(QFileInfo::exists(QDir(workingdir::current()).filePath(shown[r - 1])), qPrintable(shown[r - 1]));
        // Row 0 of the parsed file is the header, so [1][2] is the file name of the first record.
        QCOMPARE(listfile::read(readAll(newList), QLatin1Char(';'), QLatin1Char('"'))[1][2], expected[0]);

        // Saving into the list's own folder changes nothing.
        app.dialogs.saveAnswers << top.filePath(QStringLiteral("study/archive/2024/copy.csv"));
        app.dialogs.dialogScripts << confirmOptions();
        QVERIFY(app.main().SaveList(true));
        QCOMPARE(app.grid().cell(2, 1), expected[0]);

        // A list never saved: names are relative to the working folder.
        QVERIFY(app.main().NewList(false));
        app.setRecords({{"a", "pictures/a.jpg"}});
        // Must come after the saves above, since each of them moves the working folder to its
        // list's folder.
        QVERIFY(QDir::setCurrent(top.filePath(QStringLiteral("study"))));
        app.dialogs.saveAnswers << top.filePath(QStringLiteral("elsewhere/new.csv"));
        app.dialogs.dialogScripts << confirmOptions();
        QVERIFY(app.main().SaveList(false));
        // study/pictures/a.jpg seen from elsewhere: one step up, then down into study.
        QCOMPARE(app.grid().cell(2, 1), QStringLiteral("../study/pictures/a.jpg"));
    }

    void largeListFillsGridInOneReset()
    {
        constexpr int kRecords = 100'000;
        std::vector<GridRow> rows{{"Image", "Label", "Filename", "Reaction time"}};
        // The numbers start at 1 so that record i sits at index i, behind the header; rows.back()
        // is therefore grid row kRecords.
        for (int i = 1; i <= kRecords; ++i)
            rows.push_back({QString::number(i), QStringLiteral("label %1").arg(i),
                            QStringLiteral("/home/operator/pictures/session/image_%1.jpg").arg(i, 6, 10, QLatin1Char('0')),
                            QStringLiteral("0.%1").arg(i % 1000)});
        AppFixture app;
        app.create();
        const QString path = app.path(QStringLiteral("large.csv"));
        // Written directly with listfile::write, so the grid takes no part in preparing the file.
        writeAll(path, listfile::write(rows, QLatin1Char(';'), QLatin1Char('"')));
        answerOpen(app, path);
        ListDocument* model = app.grid().gridModel();
        // The spies are attached just before opening, so they count nothing from the fixture's
        // setup.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        QVERIFY(app.main().OpenList());
        QCOMPARE(resets.size(), 2); // the new list, then the file
        // Filling the grid row by row or cell by cell would send a signal for each of the 100,000
        // records, and the views would have to react to every one.
        QCOMPARE(inserts.size(), 0);
        QCOMPARE(changes.size(), 0);
        // 100,000 records plus the header and the empty last row make 100,002.
        QCOMPARE(app.grid().rowCount(), kRecords + 2);
        QCOMPARE(app.grid().row(kRecords), rows.back());
        QCOMPARE(app.grid().row(kRecords + 1), GridRow{});
    }
};
FLICKMARROW_TEST(TestListFiles)

#include "test_listfiles.moc"
