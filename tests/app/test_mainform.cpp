// Tests of the main window: new list, closing, help, menus, shortcuts, command line.
#include "app/aboutform.h"
#include "app/commandline.h"
#include "app/guidewindow.h"
#include "imagelist/labelform.h"
#include "settings/optionsform.h"
#include "testrun/runform.h"
#include "testrun/runlog.h"
#include "support/appfixture.h"
#include "support/appfont.h"
#include "support/testmain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QStatusBar>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <tuple>

// Drives the main window and its companions as a user would, through actions, keys and clicks,
// with scripted dialogs in place of real ones. A test queues its answers, triggers something, then
// reads back the recorded questions and documents, the grid and the status line. The windows are
// reached through globals such as MainForm and RunForm, so the tests that create them without
// AppFixture destroy them again and restore the current directory. The command-line tests call the
// parser alone and need no window.
class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void startupGivesEmptyList()
    {
        AppFixture app;
        app.create();
        QCOMPARE(MainForm->windowTitle(), QStringLiteral("Flickmarrow"));
        // An empty list still has two rows: the header in row 0 and one blank row for the first
        // record.
        QCOMPARE(app.grid().rowCount(), 2);
        const GridRow header{"Image", "Label", "Filename", "Reaction time"};
        QCOMPARE(app.grid().row(0), header);
        QCOMPARE(app.grid().row(1), GridRow{});
        QVERIFY(app.main().ListFileName.isEmpty());
        QCOMPARE(app.main().statusText(), QStringLiteral("New list created."));
        QCOMPARE(app.main().ConfigFileName, QStringLiteral("FlickmarrowConfig.cfg"));
        QCOMPARE(app.main().AppDir, app.appDir());
        // AppDir ends with a slash and currentPath() does not, hence the one added here. Starting
        // the program makes its own folder the current directory, which is why tests without the
        // fixture put the old one back.
        QCOMPARE(QDir::currentPath() + '/', app.appDir());
        QCOMPARE(app.main().options, Options{});
        QCOMPARE(app.grid().model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Filename"));
        const int widths[] = {64, 89, 198, 119};
        for (int c = 0; c < 4; ++c)
            QCOMPARE(app.grid().colWidth(c), widths[c]);
        QVERIFY(app.main().bufferDisplay->isReadOnly());
        QCOMPARE(app.main().minimumSize(), QSize(640, 480));
        QVERIFY(app.dialogs.unexpected.isEmpty());
    }

    void windowsCreatedOnce()
    {
        AppFixture app;
        app.create();
        QVERIFY(LabelForm && OptionsForm && RunForm && AboutForm);
        QCOMPARE(LabelForm->windowTitle(), QStringLiteral("Edit Label"));
        QCOMPARE(OptionsForm->windowTitle(), QStringLiteral("Options"));
        QCOMPARE(RunForm->windowTitle(), QStringLiteral("Run Test"));
        QVERIFY(!RunForm->isVisible());
    }

    void newList_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void newList()
    {
        QFETCH(bool, yes);
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/x/a.jpg"}, {"b", "/x/b.jpg"}, {"c", "/x/c.jpg"}, {"d", "/x/d.jpg"}, {"e", "/x/e.jpg"}});
        app.main().ListFileName = QStringLiteral("/x/list.csv");
        // A marker text: after the answer "no" it must still be there, which shows that the status
        // line was not touched.
        app.main().setStatus(QStringLiteral("before"));
        app.dialogs.answers = {yes};
        QCOMPARE(app.main().NewList(true), yes);
        QCOMPARE(app.dialogs.questions, QStringList{"Loose changes and create new list?"});
        if (yes) {
            QCOMPARE(app.grid().rowCount(), 2);
            QCOMPARE(app.grid().row(1), GridRow{});
            QVERIFY(app.main().ListFileName.isEmpty());
            QCOMPARE(app.main().statusText(), QStringLiteral("New list created."));
            // Growing again never brings old text back.
            app.grid().setRowCount(4);
            for (int r = 1; r < 4; ++r)
                QCOMPARE(app.grid().row(r), GridRow{});
        } else {
            // Header, five records and the blank row after them make seven rows.
            QCOMPARE(app.grid().rowCount(), 7);
            // Cells are addressed by column first, then row: column 1 is the label, row 5 the
            // fifth record.
            QCOMPARE(app.grid().cell(1, 5), QStringLiteral("e"));
            QCOMPARE(app.main().ListFileName, QStringLiteral("/x/list.csv"));
            QCOMPARE(app.main().statusText(), QStringLiteral("before"));
        }
    }

    void newListMenuAsks()
    {
        AppFixture app;
        app.create();
        // The answer is "no", so this checks only that the menu item asks before it does anything.
        app.dialogs.answers = {false};
        app.main().NewList1->trigger();
        QCOMPARE(app.dialogs.questions.size(), 1);
    }

    void shrinkingDropsText()
    {
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/x/a.jpg"}, {"b", "/x/b.jpg"}, {"c", "/x/c.jpg"}});
        // Puts a time in row 3, which the next call cuts off. When the grid grows to five rows
        // again, row 3 must come back blank, without the label, file name or time it held.
        app.grid().setCell(3, 3, QStringLiteral("1.5"));
        app.grid().setRowCount(2);
        QCOMPARE(app.grid().rowCount(), 2);
        app.grid().setRowCount(1); // never below two rows
        QCOMPARE(app.grid().rowCount(), 2);
        app.grid().setRowCount(5);
        QCOMPARE(app.grid().cell(1, 1), QStringLiteral("a")); // row 1 stayed
        for (int r = 2; r < 5; ++r)
            QCOMPARE(app.grid().row(r), GridRow{});
    }

    void renumberRecords()
    {
        AppFixture app;
        app.create();
        app.setRecords({{"a", "1.jpg"}, {"b", "2.jpg"}, {"c", "3.jpg"}});
        // The first column gets a wrong number, a text and -1, so the renumbering has to overwrite
        // whatever it finds there instead of filling gaps.
        app.grid().setCell(0, 1, QStringLiteral("17"));
        app.grid().setCell(0, 2, QStringLiteral("x"));
        app.grid().setCell(0, 3, QStringLiteral("-1"));
        app.main().RenumberRecords();
        QCOMPARE(app.grid().cell(0, 1), QStringLiteral("1"));
        QCOMPARE(app.grid().cell(0, 2), QStringLiteral("2"));
        QCOMPARE(app.grid().cell(0, 3), QStringLiteral("3"));
        // Row 4 is the blank row after the three records and gets no number.
        QCOMPARE(app.grid().cell(0, 4), QString());
    }

    void selectionIsWholeRows()
    {
        AppFixture app;
        app.create();
        app.setRecords({{"a", "1.jpg"}, {"b", "2.jpg"}, {"c", "3.jpg"}});
        // The rectangle reads first column, first row, last column, last row. A whole row spans
        // columns 1 to 3; the number column 0 stays outside the selection.
        QCOMPARE(app.grid().selection(), (GridRect{1, 1, 3, 1}));
        // Rows 2 to 4 take in the blank last row too: with three records the grid has rows 0 to 4.
        app.grid().setSelection({1, 2, 3, 4});
        QCOMPARE(app.grid().selection(), (GridRect{1, 2, 3, 4}));
        app.grid().selectRow(3);
        QCOMPARE(app.grid().selection(), (GridRect{1, 3, 3, 3}));
        // A click on a cell selects its whole row.
        app.main().show();
        // The model does not count the header as a row, so its row 1 is the grid's row 2, as the
        // selection below shows.
        const QModelIndex cell = app.grid().model()->index(1, 2);
        QTest::mouseClick(app.grid().viewport(), Qt::LeftButton, {}, app.grid().visualRect(cell).center());
        QCOMPARE(app.grid().selection(), (GridRect{1, 2, 3, 2}));
    }

    void closeAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes closes") << true;
        QTest::newRow("no stays") << false;
    }
    void closeAsks()
    {
        QFETCH(bool, yes);
        AppFixture app;
        app.create();
        app.setRecords({{"a", "1.jpg"}});
        app.main().show();
        app.dialogs.answers = {yes};
        app.main().Exit1->trigger();
        QCOMPARE(app.dialogs.questions, QStringList{"All changes will be lost. Do you really want to quit?"});
        QCOMPARE(app.main().isVisible(), !yes);
        // The list is intact after either answer: header, one record and the blank row. Closing
        // the window does not clear it.
        QCOMPARE(app.grid().rowCount(), 3);
        QCOMPARE(app.main().statusText(), QStringLiteral("New list created."));
    }

    // The guide built into the program, shown when the PDF is missing or no
    // viewer can show it.
    static QString shownGuideText(TMainForm& main)
    {
        // The window is looked up by object name among the main window's children. An empty result
        // stands for "not created" as well as "hidden", so callers need only test the text.
        auto* window = main.findChild<QDialog*>(QStringLiteral("GuideWindow"));
        if (!window || !window->isVisible())
            return {};
        return window->findChild<QTextBrowser*>()->toPlainText();
    }

    void helpWithoutPdfShowsBuiltInGuide()
    {
        AppFixture app;
        app.create();
        // Moves the current directory away on purpose: asking for help must bring it back to the
        // program's folder, as the last check shows. The fixture wrote no PDF, so no document may
        // be handed to a viewer.
        QDir::setCurrent(QDir::tempPath());
        app.main().Help2->trigger();
        QVERIFY(app.dialogs.documents.isEmpty());
        QVERIFY(shownGuideText(app.main()).contains(QStringLiteral("Flickmarrow user's guide")));
        QCOMPARE(app.main().statusText(), QStringLiteral("New list created."));
        QCOMPARE(QDir::currentPath() + '/', app.appDir());
    }

    void helpOpensGuide_data()
    {
        QTest::addColumn<bool>("viewerStarts");
        QTest::newRow("viewer starts") << true;
        QTest::newRow("viewer fails") << false;
    }
    void helpOpensGuide()
    {
        QFETCH(bool, viewerStarts);
        AppFixture app;
        app.writeFile(QStringLiteral("usersGuide.pdf"), "%PDF-1.4\n");
        app.create();
        // Decides whether the scripted viewer reports success. The request is recorded in both
        // cases, so the path is checked for both rows.
        app.dialogs.documentResult = viewerStarts;
        app.main().Help2Click();
        QCOMPARE(app.dialogs.documents, QStringList{app.path(QStringLiteral("usersGuide.pdf"))});
        QCOMPARE(app.main().statusText(), QStringLiteral("New list created."));
        const QString shown = shownGuideText(app.main());
        // The built-in guide shows exactly when the viewer failed: text present for false, none
        // for true.
        QCOMPARE(shown.isEmpty(), viewerStarts);
        if (!viewerStarts) {
            // Headings, tables and pictures of the guide.
            QVERIFY(shown.contains(QStringLiteral("Building a list")));
            auto* browser = app.main().findChild<QTextBrowser*>();
            QVERIFY(browser->document()->toHtml().contains(QStringLiteral("<h2")));
            QVERIFY(browser->document()->toHtml().contains(QStringLiteral("<img")));
            // An <img> tag would be in the HTML even if its picture could not be found, so the
            // picture is also fetched from the document by the relative name the guide uses.
            const QVariant picture = browser->document()->resource(QTextDocument::ImageResource,
                                                                   QUrl(QStringLiteral("screenshots/main.png")));
            QVERIFY(picture.isValid());
            // F1 again raises the same window.
            app.main().Help2Click();
            // Counts hidden windows too, so a second one created beside the first would be
            // noticed.
            QCOMPARE(app.main().findChildren<QDialog*>(QStringLiteral("GuideWindow")).size(), 1);
        }
    }

    void builtInGuideMissingIsAnError()
    {
        QWidget parent;
        // On failure the call returns false and leaves no half-made dialog behind as a child of
        // the parent.
        QVERIFY(!ShowBuiltInGuide(&parent, QStringLiteral(":/guide/noSuchGuide.md")));
        QVERIFY(parent.findChildren<QDialog*>().isEmpty());
    }

    // The desktop's opener ends with an error when no viewer can show the
    // document; that is reported, and a good end is not.
    void openerExitStatusIsWatched_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no viewer") << 3;
        QTest::newRow("viewer shows it") << 0;
    }
    void openerExitStatusIsWatched()
    {
        QFETCH(int, exitCode);
        QTemporaryDir bin;
        const QString opener = bin.filePath(QStringLiteral("xdg-open"));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script notes its first argument in the file "asked" and ends with the row's exit
        // code. For the "no viewer" row its last line is "exit 3".
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1/asked\"\nexit %2\n").arg(bin.path()).arg(exitCode).toUtf8());
        script.close();
        // Without the execute permission the script would be passed over in the search along PATH.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // Placed in front of the old value, so this folder is searched first and a real xdg-open
        // is not started.
        qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
        QtDialogs dialogs;
        int failures = 0;
        dialogs.viewDocument(QStringLiteral("/x/usersGuide.pdf"), [&failures] { ++failures; });
        // Put back before the first check that could leave the function early. The opener must
        // therefore have been looked up by the time viewDocument returns.
        qputenv("PATH", oldPath);
        // Runs the event loop until the application has no QProcess child left. Only then is the
        // exit status known and the failure count final.
        QTRY_VERIFY(QCoreApplication::instance()->findChildren<QProcess*>().isEmpty());
        // The callback runs once for exit code 3 and not at all for 0.
        QCOMPARE(failures, exitCode == 0 ? 0 : 1);
        QFile asked(bin.filePath(QStringLiteral("asked")));
        QVERIFY(asked.open(QIODevice::ReadOnly));
        // echo ends its output with a newline, which trimmed() takes off.
        QCOMPARE(asked.readAll().trimmed(), QByteArray("/x/usersGuide.pdf"));
    }

    void helpFindsTheInstalledGuide()
    {
        // An installed program lives in bin/ and keeps its guide in
        // share/flickmarrow/ beside it.
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/flickmarrow")));
        const QString guide = prefix.filePath(QStringLiteral("share/flickmarrow/usersGuide.pdf"));
        QFile file(guide);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty file is enough: the guide is found by its place, and the scripted dialogs
        // merely record its path.
        file.close();
        const QString oldCwd = QDir::currentPath();
        ScriptedDialogs dialogs;
        createWindows(dialogs, prefix.filePath(QStringLiteral("bin")) + '/');
        MainForm->Help2Click();
        QCOMPARE(dialogs.documents, QStringList{guide});
        QCOMPARE(MainForm->statusText(), QStringLiteral("New list created."));
        // The windows were given the local dialogs object, so they have to go before the function
        // ends and it is destroyed.
        destroyWindows();
        // Leaves the temporary folder before it is removed, and gives later tests the directory
        // they started from.
        QDir::setCurrent(oldCwd);
    }

    void otherWindowsComeRightAfterTheFirstPaint()
    {
        // As the program starts without a list: the main window alone until
        // it has been drawn, then every other window, the run log wired.
        QTemporaryDir programDir;
        const QString oldCwd = QDir::currentPath();
        ScriptedDialogs dialogs;
        createMainWindow(dialogs, programDir.path() + '/');
        // Only arranges for the other windows. The check below finds every one of their globals
        // still null, because the main window has not been shown yet.
        createOtherWindowsAfterFirstPaint();
        QVERIFY(!LabelForm && !OptionsForm && !RunForm && !AboutForm && !ResultsLog);
        MainForm->show();
        // Keeps the event loop running, which lets the first paint happen and the waiting creation
        // follow it. Reading RunForm straight after show() would be too early.
        QTRY_VERIFY(RunForm);
        QVERIFY(LabelForm && OptionsForm && AboutForm && ResultsLog);
        // QCOMPARE wants the same type on both sides, so the log is cast to the listener interface
        // that runListener() returns.
        QCOMPARE(RunForm->runListener(), static_cast<runevents::Listener*>(ResultsLog));
        QCOMPARE(MainForm->statusText(), QStringLiteral("New list created."));
        destroyWindows();
        QDir::setCurrent(oldCwd);
    }

    void menuCaptionsAndShortcuts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("key");
        // The name serves twice, as the title of the test row and as the object name by which the
        // action is looked up.
        const auto row = [](const char* name, const char* caption, QKeySequence key) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption) << key;
        };
        row("NewList1", "New List", QKeySequence(Qt::CTRL | Qt::Key_N));
        row("OpenList1", "Open List", QKeySequence(Qt::CTRL | Qt::Key_O));
        row("AddImages1", "Add Images...", QKeySequence(Qt::CTRL | Qt::Key_A));
        row("RemoveImages1", "Remove Images", QKeySequence(Qt::Key_Delete));
        row("SaveList1", "Save List", QKeySequence(Qt::CTRL | Qt::Key_S));
        row("SaveListAs1", "Save List As...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
        row("Print1", "Print...", QKeySequence(Qt::CTRL | Qt::Key_P));
        // An empty sequence is checked like any other: this item must have no shortcut, so giving
        // it one means changing this row.
        row("FillTimes1", "Fill Times from Run Log...", QKeySequence());
        row("OpenResults1", "Open Results...", QKeySequence());
        row("Exit1", "Exit", QKeySequence(Qt::CTRL | Qt::Key_X));
        row("Copy1", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
        row("SelectAll1", "Select All", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
        row("Label1", "Label...", QKeySequence(Qt::CTRL | Qt::Key_L));
        row("Options1", "Options", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
        row("RunTest1", "Run Test", QKeySequence(Qt::Key_F9));
        row("ShowResults1", "Show Results", QKeySequence());
        row("CheckDisplayTiming1", "Check Display Timing...", QKeySequence());
        row("Help2", "Help...", QKeySequence(Qt::Key_F1));
        row("About1", "About...", QKeySequence(Qt::CTRL | Qt::Key_F1));
    }
    void menuCaptionsAndShortcuts()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, key);
        AppFixture app;
        app.create();
        // The lookup goes by object name, so an action must carry the name listed in the table as
        // its objectName, not merely as the name of a member.
        auto* action = app.main().findChild<QAction*>(name);
        QVERIFY(action);
        // The caption's visible text, with one access letter marked.
        QCOMPARE(QString(action->text()).remove(QLatin1Char('&')), caption);
        // Exactly one mark: a caption without an access letter fails, and so does one with two.
        QCOMPARE(action->text().count(QLatin1Char('&')), 1);
        QCOMPARE(action->shortcut(), key);
        QVERIFY(action->isEnabled());
    }

    void menusInOrder()
    {
        AppFixture app;
        app.create();
        QStringList titles;
        for (QAction* a : app.main().menuBar()->actions())
            titles << a->text();
        // The titles are compared with their access marks, so a moved letter fails here as well as
        // a moved menu.
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Run", "&Help"}));
    }

    // Within a menu no two items share an access letter.
    void accessLettersUnique()
    {
        AppFixture app;
        app.create();
        for (QMenu* menu : {app.main().File1, app.main().Edit1, app.main().Run1, app.main().Help1}) {
            QSet<QChar> letters;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                const qsizetype at = a->text().indexOf(QLatin1Char('&'));
                if (at < 0)
                    continue; // only letters given can clash
                // The access letter is the character after the mark. Lower case makes "&Open" and
                // "C&opy" clash, as they would at the keyboard.
                const QChar letter = a->text().at(at + 1).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(a->text()));
                letters.insert(letter);
            }
        }
    }

    void altFOpensFile()
    {
        AppFixture app;
        app.create();
        app.main().show();
        // Key presses reach the menu bar only in a window that is on screen, so the test waits for
        // that before it activates the window and sends Alt+F.
        QVERIFY(QTest::qWaitForWindowExposed(&app.main()));
        app.main().activateWindow();
        app.grid().setFocus();
        QTest::keyClick(&app.main(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(app.main().File1->isVisible());
        // An open popup menu holds the mouse and the keyboard, so it is closed before the fixture
        // takes the window down.
        app.main().File1->close();
    }

    void shortcutsReachTheMenuOverTheTable()
    {
        // Ctrl+X over the focused table exits (after the question) rather
        // than being eaten by the table's own key bindings.
        AppFixture app;
        app.create();
        app.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.main()));
        app.grid().setFocus();
        // The answer "no" keeps the window open, so that the second shortcut can be tried on the
        // same table.
        app.dialogs.answers = {false};
        QTest::keyClick(&app.grid(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(app.dialogs.questions, QStringList{"All changes will be lost. Do you really want to quit?"});
        app.dialogs.answers = {false};
        QTest::keyClick(&app.grid(), Qt::Key_N, Qt::ControlModifier);
        // One question more than before: Ctrl+N asked once, and the earlier Ctrl+X did not ask
        // again.
        QCOMPARE(app.dialogs.questions.size(), 2);
        QCOMPARE(app.dialogs.questions.last(), QStringLiteral("Loose changes and create new list?"));
    }

    // File > Fill Times from Run Log: the log's times go into the records
    // it matches, the status line says how many and which did not match.
    void fillTimesFromARunLog()
    {
        AppFixture app;
        app.create();
        // The list names its pictures by relative path, while the log built below holds full paths
        // under the program's folder. A match therefore depends on bringing the two forms
        // together. The pictures themselves are not created here.
        app.setRecords({{"cat", "pics/a.jpg"}, {"dog", "pics/b.jpg"}});
        app.main().ListFileName = app.path("demo.csv");
        runevents::Visit v;
        v.label = "cat";
        v.shown = true;
        v.response = runevents::Response::Press;
        QByteArray log = runlog::header();
        // The first line agrees with row 1 of the list. The second has the number of a record that
        // exists, but names other.jpg where the list has b.jpg, so the number alone must not be
        // enough for 0.300 to be filled in.
        for (const auto& [record, file, time] : {std::tuple{"1", "pics/a.jpg", "0.250"}, std::tuple{"2", "pics/other.jpg", "0.300"}}) {
            v.record = record;
            // Only record, file and time change from line to line; the label, the shown flag and
            // the response set above are the same in both.
            v.file = app.path(file);
            v.reactionText = time;
            log += runlog::line("2026-12-16T10:15:02.120+01:00", v);
        }
        app.writeFile("demo_2026-12-16_101502.csv", log);
        // One answer for one request. The second call at the end finds none left, which amounts to
        // cancelling the file dialog.
        app.dialogs.openAnswers << QStringList{app.path("demo_2026-12-16_101502.csv")};
        app.main().findChild<QAction*>("FillTimes1")->trigger();
        QCOMPARE(app.dialogs.openRequests.last().title, QStringLiteral("Fill Times from Run Log"));
        QCOMPARE(app.main().statusText(), QStringLiteral("1 time filled from demo_2026-12-16_101502.csv. Not matched: record 2."));
        QCOMPARE(app.grid().row(1), (GridRow{"1", "cat", "pics/a.jpg", "0.250"}));
        // The time cell of the unmatched record stays empty and its other cells are unchanged.
        QCOMPARE(app.grid().row(2), (GridRow{"2", "dog", "pics/b.jpg", ""}));
        // Cancelled: the status line stays.
        QVERIFY(!app.main().FillTimesFromLog());
        QCOMPARE(app.main().statusText(), QStringLiteral("1 time filled from demo_2026-12-16_101502.csv. Not matched: record 2."));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("listFile");
        // The action is stored as an int and cast again at the comparison, so the table and a
        // failure message work with a plain built-in type.
        const auto row = [](const char* name, QStringList args, CommandLine::Action action, const char* list = "") {
            QTest::newRow(name) << args << int(action) << QString::fromUtf8(list);
        };
        row("nothing", {}, CommandLine::Action::Run);
        row("a list", {"lists/a.csv"}, CommandLine::Action::Run, "lists/a.csv");
        row("--help", {"--help"}, CommandLine::Action::Help);
        // A list given first does not turn this into a run: the request for help decides the
        // action.
        row("-h after a list", {"a.csv", "-h"}, CommandLine::Action::Help);
        row("--version", {"--version"}, CommandLine::Action::Version);
        row("unknown option", {"--frobnicate"}, CommandLine::Action::Error);
        // One list at most can be opened, so a second name is an error and not silently dropped.
        row("two lists", {"a.csv", "b.csv"}, CommandLine::Action::Error);
        // Everything after "--" is taken as a name, so "-odd.csv" is a list here, whereas
        // "--frobnicate" above is refused as an option.
        row("a name like an option after --", {"--", "-odd.csv"}, CommandLine::Action::Run, "-odd.csv");
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, listFile);
        const CommandLine line = parseCommandLine(arguments);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.listFile, listFile);
        // A message comes with an error and only then: the text is empty exactly when the action
        // is something else.
        QCOMPARE(line.message.isEmpty(), line.action != CommandLine::Action::Error);
    }

    void batchCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("taken"); // logs|output|stimuli, or the error
        using A = CommandLine::Action;
        // One column holds either outcome. For a good line it is the logs joined by commas, the
        // output and the stimuli folder, separated by bars: "a.csv,logs/|m.csv|" has two logs, the
        // output m.csv and no stimuli. For an error it is the exact message.
        const auto row = [](const char* name, QStringList args, A action, const char* taken) {
            QTest::newRow(name) << args << int(action) << QString::fromUtf8(taken);
        };
        row("merge", {"--merge", "a.csv", "logs/", "-o", "m.csv"}, A::Merge, "a.csv,logs/|m.csv|");
        // Neither the order nor the form of the options matters: the output may come before the
        // command and be joined to its value by "=".
        row("output first, long", {"--output=m.csv", "--merge", "a.csv"}, A::Merge, "a.csv|m.csv|");
        row("bids", {"--bids", "a.csv", "b.csv", "-o", "out", "--stimuli", "pics"}, A::Bids, "a.csv,b.csv|out|pics");
        row("bids, stimuli with =", {"--bids", "a.csv", "--stimuli=pics", "--output", "out"}, A::Bids, "a.csv|out|pics");
        row("no logs", {"--bids", "-o", "out"}, A::Error, "--bids needs at least one run log");
        row("no output", {"--merge", "a.csv"}, A::Error, "--merge needs -o OUT.csv");
        // The message quotes the option as it was typed, so changing its wording means changing
        // this row too.
        row("-o without its file", {"--merge", "a.csv", "-o"}, A::Error, "option '-o' needs a file or folder");
        row("both commands", {"--merge", "--bids", "a.csv", "-o", "x"}, A::Error, "--merge and --bids cannot be given together");
        row("stimuli for a merge", {"--merge", "a.csv", "-o", "m.csv", "--stimuli", "p"}, A::Error, "--stimuli goes with --bids");
        row("-o without a command", {"list.csv", "-o", "x"}, A::Error, "-o and --stimuli go with --merge or --bids");
    }
    void batchCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, taken);
        const CommandLine line = parseCommandLine(arguments);
        QCOMPARE(int(line.action), action);
        if (line.action == CommandLine::Action::Error) {
            QCOMPARE(line.message, taken);
            // Even on an error the batch flag tells whether a batch command was asked for: true
            // for "--merge a.csv" without an output, false for "list.csv -o x".
            QCOMPARE(line.batch, arguments.contains("--merge") || arguments.contains("--bids"));
        } else {
            QVERIFY(line.batch);
            QCOMPARE(line.logs.join(',') + '|' + line.output + '|' + line.stimuli, taken);
        }
    }

    // A list named at start opens with the stored options and no dialog or
    // question, and the options dialog then holds the stored options.
    void listOpenedAtStart_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("readable list") << true;
        QTest::newRow("a folder, not a list") << false;
    }
    void listOpenedAtStart()
    {
        QFETCH(bool, readable);
        AppFixture app;
        app.writeFile(QStringLiteral("list.csv"), "Image,Label,Filename,Reaction time\r\n1,cat,pics/cat.bmp,\r\n");
        app.create();
        // The options are changed after the windows exist and before the list is opened, because
        // opening has to use them. The comma matches the file written above, and 42 is a value to
        // recognise in the options dialog afterwards.
        app.main().options.Delimiter = QLatin1Char(',');
        app.main().options.BufferSize = 42;
        // A folder exists but cannot be read as a list, so the second row reaches the error path
        // with a real path.
        const QString path = readable ? app.path(QStringLiteral("list.csv")) : app.appDir();
        QCOMPARE(app.main().OpenListAtStart(path), readable);
        // The three checks cover a yes-or-no question, a dialog shown and a file request. None of
        // them may occur, whether or not the list can be read.
        QVERIFY(app.dialogs.questions.isEmpty());
        QVERIFY(app.dialogs.shown.isEmpty());
        QVERIFY(app.dialogs.openRequests.isEmpty());
        QCOMPARE(OptionsForm->bufferSize->value(), 42);
        if (readable) {
            QCOMPARE(app.grid().rowCount(), 3);
            QCOMPARE(app.grid().row(1), (GridRow{"1", "cat", "pics/cat.bmp", ""}));
            QCOMPARE(app.main().ListFileName, path);
            QCOMPARE(app.main().statusText(), QStringLiteral("List ") + path + QStringLiteral(" opened."));
            QCOMPARE(QDir::currentPath() + '/', app.appDir());
        } else {
            // After a failure the window still has a usable empty list, with the header and one
            // blank row.
            QCOMPARE(app.grid().rowCount(), 2);
            QCOMPARE(app.grid().row(0).at(0), QStringLiteral("Image"));
            QCOMPARE(app.main().statusText(), QStringLiteral("Error opening list!"));
        }
    }

    // The status line is never cut, whatever the font size.
    void statusLineHoldsItsText_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("desktop font") << 0;
        QTest::newRow("large font") << 20;
    }
    void statusLineHoldsItsText()
    {
        QFETCH(int, pointSize);
        // Declared before the fixture, so the windows are built with this font. Locals are
        // destroyed in reverse order, so the font also outlasts them.
        const ScopedAppFont font(pointSize);
        AppFixture app;
        app.create();
        app.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.main()));
        auto* label = app.main().MainStatusBar->findChild<QLabel*>(QStringLiteral("statusText"));
        QVERIFY(label);
        const int needed = label->fontMetrics().height();
        // contentsRect leaves out the label's frame and margins, so this is the height the text
        // really has. The check is repeated for a while because the layout may settle only after
        // the window appears.
        QTRY_VERIFY2(label->contentsRect().height() >= needed,
                     qPrintable(QStringLiteral("%1 < %2").arg(label->contentsRect().height()).arg(needed)));
        // The bar has a least height of its own, which holds for a small desktop font too.
        QVERIFY(app.main().MainStatusBar->height() >= 19);
    }

    void aboutChangesNothing()
    {
        AppFixture app;
        app.create();
        app.setRecords({{"a", "1.jpg"}});
        app.main().setStatus(QStringLiteral("kept"));
        // The function takes the place of the user in the modal dialog and returns the result at
        // once, so the trigger below does not block.
        app.dialogs.dialogScripts = {[](QDialog&) { return int(QDialog::Accepted); }};
        app.main().About1->trigger();
        // Dialogs are recorded by window title, which shows that the About window was the one
        // opened, and the only one.
        QCOMPARE(app.dialogs.shown, QStringList{"About Flickmarrow"});
        QCOMPARE(app.main().statusText(), QStringLiteral("kept"));
        QCOMPARE(app.grid().rowCount(), 3);
    }
};

FLICKMARROW_TEST(TestMainForm)
#include "test_mainform.moc"
