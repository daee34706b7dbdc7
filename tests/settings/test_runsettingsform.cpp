// Tests of the Run Settings dialog and of the run settings that travel with a list.
#include "common/atomicfile.h"
#include "common/textfile.h"
#include "settings/protocolfile.h"
#include "settings/runsettingsform.h"
#include "support/appfixture.h"
#include "support/testmain.h"
#include "support/usersettings.h"
#include "testrun/runform.h"
#include "testrun/runsession.h"
#include "protocolfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

using Edit = std::function<void(TRunSettingsForm&)>;

// The dialog's script: `edit`, then OK; a refused OK leaves it open, and
// `refused` gets its message before Cancel closes it.
std::function<int(QDialog&)> editAndConfirm(const Edit& edit, QString* refused = nullptr)
{
    // `edit` is copied because the script runs after this function has returned. `refused` is only
    // a pointer, so its string must live until the dialog has been answered.
    return [edit, refused](QDialog& dialog) {
        auto* form = qobject_cast<TRunSettingsForm*>(&dialog);
        // Some other dialog is rejected without running `edit`, so a test that opens the wrong one
        // fails on its result and does not crash.
        if (!form)
            return int(QDialog::Rejected);
        edit(*form);
        form->okButton->click();
        if (form->result() == QDialog::Accepted)
            return int(QDialog::Accepted);
        // isHidden() tells whether the label itself was hidden, whether or not its window is on
        // screen. "<hidden>" keeps a text that was set but not shown from passing as a message.
        if (refused)
            *refused = form->message->isHidden() ? QStringLiteral("<hidden>") : form->message->text();
        form->cancelButton->click();
        return form->result();
    };
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure QVERIFY leaves this helper only: the test is marked as failed but runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Differs both from the defaults and from the protocols the test files hold, so a test can tell
// which source the settings in effect came from.
RunProtocol lastSettings()
{
    RunProtocol p;
    p.gap = protocol::Gap::Blank;
    p.gapMinMs = p.gapMaxMs = 123;
    return p;
}

} // namespace

class TestRunSettingsForm : public QObject {
    Q_OBJECT
private slots:
    void showsAProtocolAndGivesItBack()
    {
        TRunSettingsForm form;
        form.showProtocol(everythingChanged());
        QCOMPARE(form.correctEdit->text(), QStringLiteral("cat=F; großer Hund=left; bird=Return"));
        QCOMPARE(form.editedProtocol(), everythingChanged());
        // Shown on the same form again, so anything left over from the first protocol would turn
        // up in the result.
        form.showProtocol(RunProtocol{});
        QCOMPARE(form.editedProtocol(), RunProtocol{});
        // The empty entry stands for the main window's screen.
        QCOMPARE(form.screenCombo->itemText(0), QString());
        QCOMPARE(form.screenCombo->count(), 1 + QGuiApplication::screens().size());
    }

    // OK changes the settings in effect, keeps them for the user, and the
    // run reads them.
    void okApplies()
    {
        const ScopedUserSettings user;
        AppFixture app;
        app.create();
        const QList<QAction*> items = app.main().Run1->actions();
        // A missing action has index -1, which cannot be greater than another index, so this line
        // also proves that Run Settings is in the menu. Other items may stand between the three.
        QVERIFY(items.indexOf(app.main().RunSettings1) > items.indexOf(app.main().AskParticipant1));
        QVERIFY(items.indexOf(app.main().RunSettings1) < items.indexOf(app.main().CheckDisplayTiming1));

        // The script is queued before the trigger, because the dialog is opened and answered
        // inside trigger().
        app.dialogs.dialogScripts << editAndConfirm([](TRunSettingsForm& form) {
            form.gapCombo->setCurrentIndex(2);
            form.gapMinMs->setValue(300);
            form.gapMaxMs->setValue(900);
            form.keysBox->setChecked(true);
            // Typed loosely on purpose: small letters, doubled blanks and a closing semicolon must
            // come out as the standard names and pairs expected below.
            form.keysEdit->setText(QStringLiteral("f  j"));
            form.correctEdit->setText(QStringLiteral("cat=f; dog = j;"));
            form.instructionsEdit->setPlainText(QStringLiteral("Look.\nPress."));
            form.markerPortEdit->setText(QStringLiteral("/dev/ttyS0"));
            form.markerResponseCode->setValue(9);
        });
        app.main().RunSettings1->trigger();

        RunProtocol expected;
        expected.gap = protocol::Gap::Fixation;
        expected.gapMinMs = 300;
        expected.gapMaxMs = 900;
        // The script ticks only the keys box; the left button is on by default and stays on.
        expected.responses = protocol::LeftButton | protocol::Keys;
        expected.keys = {"F", "J"};
        expected.correct = {{"cat", "F"}, {"dog", "J"}};
        expected.instructions = QStringLiteral("Look.\nPress.");
        expected.markerPort = QStringLiteral("/dev/ttyS0");
        expected.markerResponseCode = 9;
        QCOMPARE(app.dialogs.shown, QStringList{"Run Settings"});
        // The new protocol must reach three places: the main window, the user's stored settings
        // and the run's session. A run takes its settings from the session, so updating the first
        // two alone would not change it.
        QCOMPARE(app.main().runProtocol, expected);
        QCOMPARE(protocol::storedLast(), expected);
        QCOMPARE(RunForm->session().settings().protocol, expected);
        QCOMPARE(app.main().statusText(), QStringLiteral("Run settings applied."));

        // The next showing begins with the settings in effect.
        RunProtocol shown;
        // Reads the form before any edit and then rejects, so `shown` holds just what the dialog
        // opened with. The dereference relies on the settings in effect being valid, since
        // editedProtocol() gives no protocol for refused entries.
        app.dialogs.dialogScripts << [&shown](QDialog& dialog) {
            shown = *static_cast<TRunSettingsForm&>(dialog).editedProtocol();
            return int(QDialog::Rejected);
        };
        // A cancelled dialog returns false, even though settings were applied earlier.
        QVERIFY(!app.main().EditRunSettings());
        QCOMPARE(shown, expected);
    }

    void refused_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("message");
        // The expected message is the field's name, a colon, the reason given by the protocol's
        // own reader and a full stop.
        QTest::newRow("unknown key") << Edit([](TRunSettingsForm& f) { f.keysEdit->setText("F Foo"); })
                                     << QStringLiteral("Key names: \"Foo\" is not a key.");
        QTest::newRow("label without key") << Edit([](TRunSettingsForm& f) { f.correctEdit->setText("cat=F; dog="); })
                                           << QStringLiteral("Correct responses: \"dog=\" gives no response for \"dog\".");
        // 300 lies above 255, the highest marker code.
        QTest::newRow("code out of range") << Edit([](TRunSettingsForm& f) { f.markerCodesEdit->setText("cat=300"); })
                                           << QStringLiteral("Label codes: \"cat=300\" gives no code from 1 to 255 for \"cat\".");
        QTest::newRow("gap bounds") << Edit([](TRunSettingsForm& f) {
            f.gapCombo->setCurrentIndex(1);
            f.gapMinMs->setValue(500);
            f.gapMaxMs->setValue(400);
        }) << QStringLiteral("The gap's least duration is above its most.");
        // The left button is the only response ticked by default, so clearing it leaves none.
        QTest::newRow("no response") << Edit([](TRunSettingsForm& f) { f.leftButtonBox->setChecked(false); })
                                     << QStringLiteral("Choose at least one kind of response.");
    }
    void refused()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, message);
        const ScopedUserSettings user;
        AppFixture app;
        app.create();
        // A known text in the status line lets the last check see that a refused and then
        // cancelled dialog wrote nothing there.
        app.main().setStatus(QStringLiteral("before"));
        QString refusedWith;
        app.dialogs.dialogScripts << editAndConfirm(edit, &refusedWith);
        QVERIFY(!app.main().EditRunSettings());
        // The message was caught while the dialog was still open, after OK and before Cancel. The
        // checks that follow show that neither the settings in effect nor the stored ones took the
        // refused entries.
        QCOMPARE(refusedWith, message);
        QCOMPARE(app.main().runProtocol, RunProtocol{});
        QCOMPARE(protocol::storedLast(), RunProtocol{});
        QCOMPARE(app.main().statusText(), QStringLiteral("before"));
    }
};
FLICKMARROW_TEST(TestRunSettingsForm)

// The protocol file beside a list: read on opening, written on saving.
class TestListRunSettings : public QObject {
    Q_OBJECT
private slots:
    void openingReadsTheFileBeside_data()
    {
        QTest::addColumn<QByteArray>("runFile"); // "<none>", "<folder>" or the file's bytes
        QTest::addColumn<RunProtocol>("expected");
        QTest::addColumn<QString>("note");
        RunProtocol fromFile;
        fromFile.gap = protocol::Gap::Fixation;
        fromFile.pictureMs = 500;
        QTest::newRow("good file") << QByteArray("[run]\r\ngap=fixation\r\npicture_ms=500\r\n") << fromFile << QString();
        // Starts from the defaults and not from lastSettings(): a file that could be read replaces
        // the settings as a whole. A key it lacks or gives badly, like gap_min_ms here, gets its
        // default and not the user's last value.
        RunProtocol rest;
        rest.pictureMs = 500;
        QTest::newRow("bad value") << QByteArray("[run]\nfoo=1\ngap_min_ms=abc\npicture_ms=500\n") << rest
                                   << QStringLiteral(" Run settings in demo.run: unknown key \"foo\"; bad value for "
                                                     "gap_min_ms: \"abc\". The rest is used.");
        // A list without a protocol file is an ordinary case, so the last settings are used and
        // the status line says nothing of it.
        QTest::newRow("no file") << QByteArray("<none>") << lastSettings() << QString();
        // A folder of that name exists but cannot be read as a file, which tests the failure
        // without depending on file permissions.
        QTest::newRow("unreadable") << QByteArray("<folder>") << lastSettings()
                                    << QStringLiteral(" Run settings in demo.run could not be read; the last settings are used.");
    }
    void openingReadsTheFileBeside()
    {
        QFETCH(QByteArray, runFile);
        QFETCH(RunProtocol, expected);
        QFETCH(QString, note);
        const ScopedUserSettings user;
        // create() puts the window's protocol back to the defaults, so lastSettings() can appear
        // after opening only if OpenList() fetches it from the store.
        QVERIFY(protocol::storeLast(lastSettings()));
        QTemporaryDir lists;
        const QString list = lists.filePath(QStringLiteral("demo.csv"));
        writeAll(list, "\"Image\";\"Label\";\"Filename\";\"Reaction time\"\r\n1;\"cat\";\"cat.jpg\";\"\"\r\n");
        if (runFile == "<folder>")
            QVERIFY(QDir(lists.path()).mkdir(QStringLiteral("demo.run")));
        else if (runFile != "<none>")
            writeAll(lists.filePath(QStringLiteral("demo.run")), runFile);
        AppFixture app;
        app.create();

        QVERIFY(app.main().OpenList(list));
        QCOMPARE(app.main().runProtocol, expected);
        QCOMPARE(app.main().statusText(), QStringLiteral("List ") + list + QStringLiteral(" opened.") + note);
        // Opening the list must already pass the protocol to the session, before any run starts.
        QCOMPARE(RunForm->session().settings().protocol, expected);
        // A new list keeps the settings in effect.
        QVERIFY(app.main().NewList(false));
        QCOMPARE(app.main().runProtocol, expected);
    }

    void savingWritesTheFileBeside()
    {
        QTemporaryDir lists;
        const QString list = lists.filePath(QStringLiteral("demo.csv"));
        const QString run = lists.filePath(QStringLiteral("demo.run"));
        AppFixture app;
        app.create();
        app.setRecords({{"cat", "cat.jpg"}});
        // Set after create(), which would otherwise overwrite it with the defaults.
        app.main().runProtocol = everythingChanged();
        app.main().ListFileName = list;
        QVERIFY(app.main().SaveList(false));
        QCOMPARE(app.main().statusText(), QStringLiteral("List saved to ") + list + '.');
        const std::optional<QByteArray> written = textfile::readBytes(run);
        QVERIFY(written);
        QCOMPARE(protocol::parse(*written).protocol, everythingChanged());

        // The list stands saved when its settings cannot be written; the old
        // settings file stays whole.
        app.main().runProtocol = RunProtocol{};
        // A new record shows that the list itself was written the second time, since the first
        // save held only cat.jpg.
        app.setRecords({{"dog", "dog.jpg"}});
        {
            // The failure is tied to the path of the settings file and ends with this block, so
            // the list beside it can still be written.
            const atomicfile::ScopedFailure failure(run);
            QVERIFY(app.main().SaveList(false));
        }
        QCOMPARE(app.main().statusText(), QStringLiteral("List saved to ") + list
                                              + QStringLiteral(". Error saving run settings to demo.run!"));
        // A list that cannot be read counts as empty here and fails the check, where dereferencing
        // the missing value would be undefined.
        QVERIFY(textfile::readBytes(list).value_or(QByteArray()).contains("dog.jpg"));
        // Byte for byte the file of the first save: the failed write neither emptied it nor left
        // it half written.
        QCOMPARE(textfile::readBytes(run), written);
    }

    // A list whose own name ends in .run is its own protocol file's name:
    // the list is kept, the settings are said not to be saved, and opening
    // it takes the last settings rather than the list's lines.
    void listNamedLikeItsProtocolFile()
    {
        const ScopedUserSettings user;
        QVERIFY(protocol::storeLast(lastSettings()));
        QTemporaryDir lists;
        // Changing the ending to .run gives this same path again, so writing the settings would
        // replace the list just saved.
        const QString list = lists.filePath(QStringLiteral("demo.run"));
        AppFixture app;
        app.create();
        app.setRecords({{"cat", "cat.jpg"}});
        app.main().runProtocol = everythingChanged();
        app.main().ListFileName = list;
        QVERIFY(app.main().SaveList(false));
        QCOMPARE(app.main().statusText(), QStringLiteral("List saved to ") + list
                                              + QStringLiteral(". Error saving run settings to demo.run!"));
        // The record is still in the file, so the list was not overwritten by a [run] section.
        QVERIFY(textfile::readBytes(list).value_or(QByteArray()).contains("cat.jpg"));

        QVERIFY(app.main().OpenList(list));
        // No note follows: the list's own lines are not parsed as settings and reported as
        // problems.
        QCOMPARE(app.main().statusText(), QStringLiteral("List ") + list + QStringLiteral(" opened."));
        // everythingChanged() was in effect until now, so opening really did switch to the stored
        // settings.
        QCOMPARE(app.main().runProtocol, lastSettings());
    }
};
FLICKMARROW_TEST(TestListRunSettings)

#include "test_runsettingsform.moc"
