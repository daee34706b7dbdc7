// Tests of the options dialog: controls, checks on OK, storing, read-only folders.
#include "common/atomicfile.h"
#include "common/textfile.h"
#include "settings/configfile.h"
#include "settings/optionsform.h"
#include "support/appfixture.h"
#include "support/testmain.h"
#include "printoptions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The bare name of the configuration file. Tests join it to the program folder through the
// fixture, or to the user's own configuration folder when the program folder cannot be written.
const QString kConfig = QStringLiteral("FlickmarrowConfig.cfg");

// The file's bytes; a marker that no file holds when it is missing.
QByteArray readAll(const QString& path)
{
    return textfile::readBytes(path).value_or(QByteArray("<missing>"));
}

// Builds a whole configuration file, with each label on one line and its value on the next, ended
// by CR LF. The delimiter | and the quoting ' are fixed and differ from the defaults ; and ", so a
// test can tell values that were read from values that were never touched. The other values go in
// as raw bytes, which lets a test store what the dialog could not produce, such as "three" or
// "300".
QByteArray configWith(const QByteArray& play, const QByteArray& interval, const QByteArray& media,
                      const QByteArray& buffer, const QByteArray& size)
{
    return "FLICKMARROW CONFIGURATION FILE\r\nDelimiter:\r\n|\r\nQuoting:\r\n'\r\nPlay media file:\r\n" + play
           + "\r\nMedia interval:\r\n" + interval + "\r\nMedia file:\r\n" + media + "\r\nUse image buffer:\r\n"
           + buffer + "\r\nBuffer size:\r\n" + size + "\r\n";
}

// A dialog script that edits the form and then closes it with `result`.
template <typename Edit>
std::function<int(QDialog&)> answer(int result, Edit edit)
{
    // Both values are copied into the closure because the script runs later, when the dialog is
    // opened, and the arguments of answer() are gone by then. The result is handed back without a
    // click on OK, so the checks tied to that button do not run here. A failed QVERIFY inside
    // `edit` leaves only `edit`; the result is still returned.
    return [result, edit](QDialog& dialog) {
        // The cast is not checked at run time, so such a script may be queued only where the next
        // dialog to open is the options form.
        edit(static_cast<TOptionsForm&>(dialog));
        return result;
    };
}

// Follows the global pointer at the moment of the call, so the windows must exist already. After
// destroyWindows and createWindows a reference taken earlier must not be used again.
TOptionsForm& form() { return *OptionsForm; }

} // namespace

// Drives the options dialog through the running application. A test usually writes a configuration
// file, creates the windows, queues a script in the fixture's dialogs and calls EditOptions, which
// fills the controls from the stored options, runs the script as the dialog and acts on its
// result. The outcome is then read in four places: the return value, the status text, the options
// in memory and the bytes on disk. Order matters: the file has to be there before the windows are
// created, and the script has to be queued before EditOptions is called.
class TestOptionsForm : public QObject {
    Q_OBJECT
private slots:
    // Checks the form as it stands after a start without a configuration file, so the values seen
    // here are the built-in defaults.
    void initialControls()
    {
        AppFixture app;
        app.create();
        TOptionsForm& f = form();
        QCOMPARE(f.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(f.GroupBox1->title(), QStringLiteral("CSV options"));
        QCOMPARE(f.GroupBox2->title(), QStringLiteral("Media options"));
        QCOMPARE(f.GroupBox3->title(), QStringLiteral("Buffer options"));
        QCOMPARE(f.Label1->text(), QStringLiteral("Delimiter"));
        QCOMPARE(f.Label2->text(), QStringLiteral("Text quoting"));
        QCOMPARE(f.Label3->text(), QStringLiteral("Play at every nth image"));
        QCOMPARE(f.Label4->text(), QStringLiteral("Buffer size (images)"));
        QCOMPARE(f.mediaFileLabel->text(), QStringLiteral("Media file"));
        QCOMPARE(f.mediaCheckBox->text(), QStringLiteral("Play media file"));
        QCOMPARE(f.bufferCheckBox->text(), QStringLiteral("Use image buffer"));
        QCOMPARE(f.MFbutton->text(), QStringLiteral("..."));
        QCOMPARE(f.okButton->text(), QStringLiteral("OK"));
        QCOMPARE(f.cancelButton->text(), QStringLiteral("Cancel"));

        QVERIFY(f.delimiterCombobox->isEditable());
        QCOMPARE(f.delimiterCombobox->currentText(), QStringLiteral(";"));
        // itemText gives an empty string for an index that does not exist, so a shorter list fails
        // the comparison in the loop, and the count afterwards catches a longer one.
        const QStringList delimiters{";", ",", "|"};
        for (int i = 0; i < delimiters.size(); ++i)
            QCOMPARE(f.delimiterCombobox->itemText(i), delimiters[i]);
        QCOMPARE(f.delimiterCombobox->count(), 3);
        QVERIFY(f.quotingCombobox->isEditable());
        QCOMPARE(f.quotingCombobox->currentText(), QStringLiteral("\""));
        QCOMPARE(f.quotingCombobox->count(), 2);
        QCOMPARE(f.quotingCombobox->itemText(1), QStringLiteral("'"));

        QVERIFY(!f.mediaCheckBox->isChecked());
        QCOMPARE(f.mediaInterval->value(), 10);
        QVERIFY(f.mediaFile->text().isEmpty());
        QVERIFY(f.mediaFile->isReadOnly());
        // The casts give the braced list one element type; with mixed pointer types the loop would
        // not compile. The four widgets are disabled because the media box starts unchecked.
        for (QWidget* w : {(QWidget*)f.Label3, (QWidget*)f.mediaInterval, (QWidget*)f.mediaFile, (QWidget*)f.MFbutton})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(f.bufferCheckBox->isChecked());
        QCOMPARE(f.bufferSize->value(), 10);
        QVERIFY(f.Label4->isEnabled() && f.bufferSize->isEnabled());
        // The limits matter to stored files as well: a value outside 1 to 255 is pulled into this
        // range once it passes through the control.
        for (SpinEdit* spin : {f.mediaInterval, f.bufferSize}) {
            QCOMPARE(spin->minimum(), 1);
            QCOMPARE(spin->maximum(), 255);
        }
        QVERIFY(f.okButton->isDefault());
        QVERIFY(!f.cancelButton->isDefault());
        QCOMPARE(f.mediaFileDialog.title, QStringLiteral("Open media file"));

        // Keyboard order among the controls that take the focus.
        const QList<QWidget*> order{f.delimiterCombobox, f.quotingCombobox, f.mediaCheckBox, f.mediaInterval,
                                    f.mediaFile, f.MFbutton, f.bufferCheckBox, f.bufferSize, f.okButton,
                                    f.cancelButton};
        // Collects the controls in the order of the focus chain. Pressing Tab would not do, since
        // it passes over disabled widgets and the media controls are disabled at this point.
        QList<QWidget*> chain;
        QWidget* w = f.delimiterCombobox;
        // The chain is a ring, so the walk ends when it is back at the delimiter box. The test
        // stands at the end of the loop because the walk also starts there.
        do {
            // The ring also holds widgets that are not in the list, such as labels and the line
            // edits inside the combo boxes; these are passed over.
            if (order.contains(w) && !chain.contains(w))
                chain << w;
            w = w->nextInFocusChain();
        } while (w != f.delimiterCombobox);
        QCOMPARE(chain, order);
    }

    // Typed text is pulled to the nearest limit, not refused key by key: "300" must give 255,
    // where a field that only rejected the last digit would be left with 30. Text that is no
    // number gives the minimum 1 and not the earlier value 10.
    void spinFields_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::newRow("in range") << "42" << 42;
        QTest::newRow("above") << "300" << 255;
        QTest::newRow("below") << "0" << 1;
        QTest::newRow("negative") << "-7" << 1;
        QTest::newRow("not a number") << "abc" << 1;
    }
    void spinFields()
    {
        QFETCH(QString, typed);
        QFETCH(int, value);
        // A field on its own, with no limits set by the test, so the range of 1 to 255 has to come
        // from SpinEdit itself.
        SpinEdit spin;
        spin.setValue(10);
        // With the old text selected, the first key replaces it. Otherwise the typed digits would
        // be added to the 10 already there.
        spin.selectAll();
        QTest::keyClicks(&spin, typed);
        QCOMPARE(spin.value(), value);
        // Values set by the program are limited in the same way as typed ones: 1000 becomes 255
        // and -3 becomes 1.
        spin.setValue(1000);
        QCOMPARE(spin.value(), 255);
        spin.setValue(-3);
        QCOMPARE(spin.value(), 1);
    }

    void startupReadsConfiguration()
    {
        AppFixture app;
        // Written before the windows are created, because the options are read while they are
        // being created.
        app.writeFile(kConfig, configWith("YES", "3", "/m/gong.wav", "NO", "20"));
        app.create();
        // Every value here comes from the file, in the order of the members: delimiter, quoting,
        // play, interval, media file, buffer, size.
        QCOMPARE(app.main().options,
                 (Options{QLatin1Char('|'), QLatin1Char('\''), true, 3, QStringLiteral("/m/gong.wav"), false, 20}));
        QCOMPARE(app.main().statusText(), QStringLiteral("New list created."));
        // The dialog's controls are filled only by EditOptions.
        QVERIFY(!form().mediaCheckBox->isChecked());
        QVERIFY(form().mediaFile->text().isEmpty());
        QVERIFY(form().bufferCheckBox->isChecked());
        // The options read from the file have the buffer off, but the display goes with the check
        // box, which still has its default state until EditOptions fills it.
        QVERIFY(!app.main().bufferDisplay->isHidden());
    }

    // Reading stops at the first bad value and keeps what came before it. The interval "three" is
    // no number, so delimiter, quoting and the play setting are taken from the file, while the
    // interval and everything after it stay at their defaults, even though the buffer lines "NO"
    // and "20" are well formed.
    void startupWithBrokenConfiguration()
    {
        AppFixture app;
        app.writeFile(kConfig, configWith("YES", "three", "/m/gong.wav", "NO", "20"));
        app.create();
        Options expected;
        expected.Delimiter = QLatin1Char('|');
        expected.Quoting = QLatin1Char('\'');
        expected.PlayMedia = true;
        QCOMPARE(app.main().options, expected);
        QCOMPARE(app.main().statusText(), QStringLiteral("Error loading configurations!"));
        // The start goes on after the error: the list is still set up with its heading cell.
        QCOMPARE(app.grid().cell(0, 0), QStringLiteral("Image"));
    }

    void okStoresWritesAndSurvivesRestart()
    {
        AppFixture app;
        app.create();
        // Moves the working folder away first, so that the later comparison with the program
        // folder shows that the run set it back and did not simply find it there.
        QDir::setCurrent(QDir::tempPath());
        app.dialogs.dialogScripts << answer(QDialog::Accepted, [](TOptionsForm& f) {
            QCOMPARE(f.delimiterCombobox->currentText(), QStringLiteral(";"));
            // Only the first character of the box counts, so "ab" is stored as the delimiter a.
            f.delimiterCombobox->setEditText(QStringLiteral("ab"));
            f.quotingCombobox->setCurrentIndex(1);
            f.mediaCheckBox->setChecked(true);
            f.mediaInterval->setValue(4);
            // The blanks at the end and the letter outside ASCII have to survive the way into the
            // file and back; trimming or a wrong encoding would show up after the restart.
            f.mediaFile->setText(QStringLiteral("/m/Glöckchen.wav  "));
            f.bufferCheckBox->setChecked(false);
            f.bufferSize->setValue(33);
        });
        // Goes through the menu action, so the link from the menu to EditOptions is tested as
        // well.
        app.main().Options1->trigger();
        QCOMPARE(app.dialogs.shown, QStringList{"Options"});
        const Options expected{QLatin1Char('a'), QLatin1Char('\''), true, 4, QStringLiteral("/m/Glöckchen.wav  "),
                               false, 33};
        QCOMPARE(app.main().options, expected);
        QCOMPARE(app.main().statusText(), QStringLiteral("Changes applied."));
        QCOMPARE(readAll(app.path(kConfig)), configfile::write(expected));
        QCOMPARE(QDir::currentPath() + '/', app.appDir());

        // Stands for a restart: the old windows go first, then new ones are created on the same
        // folder. The options can then only have come from the file.
        destroyWindows();
        createWindows(app.dialogs, app.appDir());
        QCOMPARE(app.main().options, expected);
        QCOMPARE(app.main().statusText(), QStringLiteral("New list created."));
    }

    void cancelKeepsControls()
    {
        AppFixture app;
        app.writeFile(kConfig, configWith("YES", "3", "/m/gong.wav", "YES", "20"));
        app.create();
        // Both the options and the file's bytes are kept from before the dialog, so that Cancel
        // can be shown to change neither.
        const Options stored = app.main().options;
        const QByteArray file = readAll(app.path(kConfig));
        app.main().setStatus(QStringLiteral("before"));
        app.dialogs.dialogScripts << answer(QDialog::Rejected, [](TOptionsForm& f) {
            // The stored options reached the controls before the dialog showed.
            QVERIFY(f.mediaCheckBox->isChecked());
            QCOMPARE(f.mediaInterval->value(), 3);
            QCOMPARE(f.mediaFile->text(), QStringLiteral("/m/gong.wav"));
            QCOMPARE(f.bufferSize->value(), 20);
            f.mediaInterval->setValue(9);
            f.bufferCheckBox->setChecked(false);
            f.delimiterCombobox->setEditText(QStringLiteral(","));
        });
        // Cancel makes EditOptions return false, as an error does, but leaves the status text
        // alone. The text "before" was set to tell the two apart.
        QVERIFY(!app.main().EditOptions());
        QCOMPARE(app.main().options, stored);
        QCOMPARE(readAll(app.path(kConfig)), file);
        QCOMPARE(app.main().statusText(), QStringLiteral("before"));
        // A test run reads these later.
        QCOMPARE(form().mediaInterval->value(), 9);
        QVERIFY(!form().bufferCheckBox->isChecked());
        // The buffer display went with the box and Cancel did not bring it back.
        QVERIFY(app.main().bufferDisplay->isHidden());
        QVERIFY(!form().bufferSize->isEnabled());

        // The next call starts from the stored options again.
        app.dialogs.dialogScripts << answer(QDialog::Rejected, [&app](TOptionsForm& f) {
            QVERIFY(f.bufferCheckBox->isChecked());
            QCOMPARE(f.mediaInterval->value(), 3);
            QCOMPARE(f.delimiterCombobox->currentText(), QStringLiteral("|"));
            QVERIFY(!app.main().bufferDisplay->isHidden());
        });
        QVERIFY(!app.main().EditOptions());
        // A script that never ran would take its checks with it unnoticed. The empty queue proves
        // that both were used.
        QVERIFY(app.dialogs.dialogScripts.isEmpty());
    }

    // Covers what EditOptions does by itself when the form comes back accepted with bad boxes. The
    // last column is the delimiter expected in the options afterwards; ; means that the default
    // was kept.
    void refusedOk_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("quoting");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QChar>("storedDelimiter");
        // The dialog refuses these before it closes (below); closed all the
        // same, nothing is stored, or only the delimiter before the empty
        // quoting box.
        QTest::newRow("empty delimiter") << ""
                                         << "'"
                                         << "Error editing options!" << QChar(';');
        // The one row in which something is stored: | differs from the stored quoting ", so it is
        // taken over before the empty quoting box ends the call with an error.
        QTest::newRow("empty quoting") << "|"
                                       << ""
                                       << "Error editing options!" << QChar('|');
        // The comparison is between first characters, so two quotes in one box equal a single one
        // in the other.
        QTest::newRow("delimiter equals quoting")
            << "''"
            << "'"
            << "Delimiter and text quoting must be different characters!" << QChar(';');
        QTest::newRow("tab quoting") << "|"
                                     << "\t"
                                     << "Text quoting cannot be a blank or a control character!"
                                     << QChar(';');
        QTest::newRow("emoji delimiter") << QString::fromUtf8("\xF0\x9F\x98\x80") << "'"
                                         << "Delimiter cannot be a character beyond U+FFFF, such as an emoji!"
                                         << QChar(';');
        // With the quoting box empty the stored quoting " stays in force. Taking over the
        // delimiter " alone would leave both options equal, so it is refused and ; is kept.
        QTest::newRow("empty quoting box, delimiter equal to the stored quoting")
            << "\""
            << ""
            << "Delimiter and text quoting must be different characters!" << QChar(';');
    }
    void refusedOk()
    {
        QFETCH(QString, delimiter);
        QFETCH(QString, quoting);
        QFETCH(QString, message);
        QFETCH(QChar, storedDelimiter);
        AppFixture app;
        app.create();
        // Capturing by reference works here because the script runs inside the EditOptions call
        // below, while the fetched columns are still alive.
        app.dialogs.dialogScripts << answer(QDialog::Accepted, [&](TOptionsForm& f) {
            f.delimiterCombobox->setEditText(delimiter);
            f.quotingCombobox->setEditText(quoting);
            // A valid change next to the bad boxes. The comparison with otherwise default options
            // shows that it is not stored either.
            f.bufferSize->setValue(99);
        });
        QVERIFY(!app.main().EditOptions());
        QCOMPARE(app.main().statusText(), message);
        Options expected;
        expected.Delimiter = storedDelimiter;
        QCOMPARE(app.main().options, expected);
        // There was no file at the start, so its absence shows that a refused edit does not get as
        // far as writing.
        QVERIFY(!QFile::exists(app.path(kConfig)));
    }

    // These rows are refused by the OK button itself. The messages are more exact than those after
    // closing: an empty box is named here, where EditOptions only reports a general error.
    void okRefusedWhileOpen_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("quoting");
        QTest::addColumn<QString>("message");
        const QString blank = QStringLiteral("cannot be a blank or a control character!");
        const QString beyond = QStringLiteral("cannot be a character beyond U+FFFF, such as an emoji!");
        QTest::newRow("equal") << "#"
                               << "#"
                               << "Delimiter and text quoting must be different characters!";
        QTest::newRow("empty quoting") << ";"
                                       << ""
                                       << "Text quoting cannot be empty!";
        QTest::newRow("empty delimiter") << ""
                                         << "'"
                                         << "Delimiter cannot be empty!";
        // With both boxes empty only one message appears, and it is about the delimiter, which is
        // therefore checked first.
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Delimiter cannot be empty!";
        // Again only the first characters count: "x begins with the same quote as the other box.
        QTest::newRow("equal, typed as longer texts")
            << "\"x"
            << "\""
            << "Delimiter and text quoting must be different characters!";
        QTest::newRow("blank delimiter") << " "
                                         << "\""
                                         << "Delimiter " + blank;
        QTest::newRow("tab delimiter") << "\t"
                                       << "\""
                                       << "Delimiter " + blank;
        QTest::newRow("blank quoting") << ";"
                                       << " "
                                       << "Text quoting " + blank;
        QTest::newRow("tab quoting") << ";"
                                     << "\t"
                                     << "Text quoting " + blank;
        QTest::newRow("no-break space quoting") << ";" << QString(QChar(0x00A0)) << "Text quoting " + blank;
        QTest::newRow("control character quoting") << ";" << QString(QChar(0x0085)) << "Text quoting " + blank;
        // U+FEFF is a format character in Unicode, neither a space nor a control character, so a
        // test for those two classes alone would let it through.
        QTest::newRow("byte-order mark quoting") << ";" << QString(QChar(0xFEFF)) << "Text quoting " + blank;
        // Such a character takes two UTF-16 units in a QString, while a QChar holds one. Taking
        // the first unit would store half a character.
        QTest::newRow("emoji delimiter") << QString::fromUtf8("\xF0\x9F\x98\x80") << "\""
                                         << "Delimiter " + beyond;
        QTest::newRow("emoji quoting") << ";" << QString::fromUtf8("\xF0\x9F\x8E\xB2") << "Text quoting " + beyond;
    }
    void okRefusedWhileOpen()
    {
        QFETCH(QString, delimiter);
        QFETCH(QString, quoting);
        QFETCH(QString, message);
        AppFixture app;
        app.create();
        app.main().setStatus(QStringLiteral("before"));
        // Not built with answer(), because the result must come from real clicks on the form and
        // not from a fixed number.
        app.dialogs.dialogScripts << [&](QDialog& dialog) -> int {
            auto& f = static_cast<TOptionsForm&>(dialog);
            // The script stands in for the dialog's own event loop, so it has to show the form
            // itself; isVisible would be false for the message and the form otherwise.
            f.show();
            // QVERIFY leaves its function with a plain return, which does not compile in a lambda
            // that returns int. The inner lambda returns nothing, so the macro works there; a
            // failure ends only that inner part and the script goes on.
            [&] { QVERIFY(!f.csvMessage->isVisible()); }();
            f.delimiterCombobox->setEditText(delimiter);
            f.quotingCombobox->setEditText(quoting);
            f.bufferSize->setValue(77);
            f.mediaCheckBox->setChecked(true);
            QTest::mouseClick(f.okButton, Qt::LeftButton);
            // Still open, the edits kept, the reason beside the boxes.
            [&] {
                QVERIFY(f.isVisible());
                QCOMPARE(f.csvMessage->text(), message);
                QVERIFY(f.csvMessage->isVisible());
                QVERIFY(f.GroupBox1->isAncestorOf(f.csvMessage));
                QCOMPARE(f.delimiterCombobox->currentText(), delimiter);
                QCOMPARE(f.quotingCombobox->currentText(), quoting);
                QCOMPARE(f.bufferSize->value(), 77);
                QVERIFY(f.mediaCheckBox->isChecked());
                // Enter in a box is OK, refused the same way.
                QTest::keyClick(f.quotingCombobox->lineEdit(), Qt::Key_Return);
                QVERIFY(f.isVisible());
                QCOMPARE(f.csvMessage->text(), message);
            }();
            // Mending the boxes takes the message away, and OK goes through.
            f.delimiterCombobox->setEditText(QStringLiteral("|"));
            // The message goes as soon as a box is edited, not when both are right. In the row
            // "tab quoting" the quoting box still holds the tab at this point.
            [&] { QVERIFY(!f.csvMessage->isVisible()); }();
            f.quotingCombobox->setEditText(QStringLiteral("'"));
            QTest::mouseClick(f.okButton, Qt::LeftButton);
            [&] { QVERIFY(!f.isVisible()); }();
            // Set by the accepted click on OK, so EditOptions sees the same result as from a user.
            return f.result();
        };
        QVERIFY(app.main().EditOptions());
        QCOMPARE(app.main().statusText(), QStringLiteral("Changes applied."));
        QCOMPARE(app.main().options.Delimiter, QLatin1Char('|'));
        QCOMPARE(app.main().options.Quoting, QLatin1Char('\''));
        // The value was entered before the refused clicks, so finding it stored shows that the
        // refusals lost nothing.
        QCOMPARE(app.main().options.BufferSize, 77);
        QVERIFY(app.main().options.PlayMedia);
    }

    void anyCharacterIsADelimiter()
    {
        AppFixture app;
        app.create();
        app.dialogs.dialogScripts << answer(QDialog::Accepted, [](TOptionsForm& f) {
            // Not one of the three entries in the list, so it can only be entered by typing.
            f.delimiterCombobox->setEditText(QStringLiteral("#"));
        });
        QVERIFY(app.main().EditOptions());
        QCOMPARE(app.main().options.Delimiter, QLatin1Char('#'));
        QCOMPARE(configfile::read(readAll(app.path(kConfig))).options.Delimiter, QLatin1Char('#'));
    }

    void outOfRangeStoredValues_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << QByteArray("0") << 1;
        QTest::newRow("300") << QByteArray("300") << 255;
    }
    // Follows a value outside the range through a whole round without any edit. A stored 300 is
    // kept as 300 in the options at the start, shown as 255 in the control, and OK then puts 255
    // into the options and the file. A stored 0 becomes 1 in the same way.
    void outOfRangeStoredValues()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, shown);
        AppFixture app;
        app.writeFile(kConfig, configWith("NO", stored, "", "YES", stored));
        app.create();
        QCOMPARE(app.main().options.MediaInterval, stored.toInt());
        app.dialogs.dialogScripts << answer(QDialog::Accepted, [shown](TOptionsForm& f) {
            QCOMPARE(f.mediaInterval->value(), shown);
            QCOMPARE(f.bufferSize->value(), shown);
        });
        QVERIFY(app.main().EditOptions());
        QCOMPARE(app.main().options.MediaInterval, shown);
        QCOMPARE(app.main().options.BufferSize, shown);
        QCOMPARE(configfile::read(readAll(app.path(kConfig))).options.BufferSize, shown);
    }

    // Switching media off disables its controls but does not clear them, and OK stores the
    // disabled values too, so they are there when media is switched on again.
    void mediaOffKeepsValues()
    {
        AppFixture app;
        app.writeFile(kConfig, configWith("YES", "3", "/m/gong.wav", "YES", "10"));
        app.create();
        app.dialogs.dialogScripts << answer(QDialog::Accepted, [](TOptionsForm& f) {
            QVERIFY(f.mediaInterval->isEnabled() && f.MFbutton->isEnabled() && f.Label3->isEnabled());
            f.mediaCheckBox->setChecked(false);
            for (QWidget* w : {(QWidget*)f.Label3, (QWidget*)f.mediaInterval, (QWidget*)f.mediaFile,
                               (QWidget*)f.MFbutton})
                QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
            QCOMPARE(f.mediaInterval->value(), 3);
        });
        QVERIFY(app.main().EditOptions());
        QVERIFY(!app.main().options.PlayMedia);
        QCOMPARE(app.main().options.MediaInterval, 3);
        QCOMPARE(app.main().options.MediaFile, QStringLiteral("/m/gong.wav"));
    }

    void failedWriteKeepsOldFile()
    {
        AppFixture app;
        const QByteArray old = configWith("YES", "3", "/m/gong.wav", "YES", "10");
        app.writeFile(kConfig, old);
        app.create();
        app.dialogs.dialogScripts << answer(QDialog::Accepted, [](TOptionsForm& f) { f.bufferSize->setValue(77); });
        // Makes the write fail for as long as the object lives. It is created after the old file
        // is in place, right before the call that has to fail.
        atomicfile::ScopedFailure failure;
        QVERIFY(!app.main().EditOptions());
        QCOMPARE(app.main().statusText(), QStringLiteral("Error editing options!"));
        QCOMPARE(readAll(app.path(kConfig)), old);
        // The options in memory are changed before the file is written and are not taken back: 77
        // applies in the running program, while the file still says 10.
        QCOMPARE(app.main().options.BufferSize, 77);
        // The configuration file is the only one listed in the folder, so the failed attempt left
        // no partly written file beside it.
        QCOMPARE(QDir(app.appDir()).entryList(QDir::Files), QStringList{kConfig});
    }

    void readOnlyProgramFolderUsesUserFolder()
    {
        QTemporaryDir userConfig;
        const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
        // Qt looks up the user's configuration folder through this variable on Linux, so it has to
        // be set before the windows are created. It also keeps the test out of the real settings
        // of whoever runs it.
        qputenv("XDG_CONFIG_HOME", userConfig.path().toLocal8Bit());
        AppFixture app;
        // A program folder that cannot be written (here: one that is gone).
        const QString programDir = app.path(QStringLiteral("bin/"));
        // The fixture's create() is not used, because the windows need the missing folder as their
        // program folder and not the fixture's own.
        createWindows(app.dialogs, programDir);
        app.dialogs.dialogScripts << answer(QDialog::Accepted, [](TOptionsForm& f) { f.bufferSize->setValue(5); });
        QVERIFY(app.main().EditOptions());
        const QString userFile =
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(kConfig);
        QVERIFY(userFile.startsWith(userConfig.path()));
        QCOMPARE(configfile::read(readAll(userFile)).options.BufferSize, 5);

        destroyWindows();
        // The program folder is still missing on the second start, so the 5 can only have been
        // read from the user's folder.
        createWindows(app.dialogs, programDir);
        QCOMPARE(app.main().options.BufferSize, 5);
        qputenv("XDG_CONFIG_HOME", oldXdg);
    }

    // A program folder on a read-only share holding a preconfigured file,
    // tried as a real user without write access: this binary runs this
    // function again as "nobody", which reads the shared file, stores its
    // options in its own folder and reads them from there next time.
    void readOnlyProgramFolderWithFileAsUnprivilegedUser()
    {
        const char* const childMark = "FLICKMARROW_READONLY_PROGRAM_DIR";
        // The variable is set only for the child process, and its value is the program folder.
        // With it the function does the actual test and returns; without it the function prepares
        // the folders and starts the child.
        if (qEnvironmentVariableIsSet(childMark)) {
            const QString programDir = qEnvironmentVariable(childMark);
            // Makes sure the child really lacks write access; otherwise the options would go into
            // the shared folder and the test would prove nothing.
            QVERIFY(!QFileInfo(programDir).isWritable());
            ScriptedDialogs dialogs;
            createWindows(dialogs, programDir);
            QCOMPARE(MainForm->statusText(), QStringLiteral("New list created."));
            QCOMPARE(MainForm->options.BufferSize, 20);
            QCOMPARE(MainForm->options.Delimiter, QLatin1Char('|'));
            dialogs.dialogScripts << answer(QDialog::Accepted, [](TOptionsForm& f) {
                QCOMPARE(f.bufferSize->value(), 20);
                f.bufferSize->setValue(33);
            });
            QVERIFY(MainForm->EditOptions());
            QCOMPARE(MainForm->statusText(), QStringLiteral("Changes applied."));
            destroyWindows();
            // Both folders now hold a file, 20 in the shared one and 33 in the user's. Reading 33
            // shows that the user's own file comes first.
            createWindows(dialogs, programDir);
            QCOMPARE(MainForm->options.BufferSize, 33);
            QCOMPARE(MainForm->options.Delimiter, QLatin1Char('|'));
            destroyWindows();
            return;
        }
        // Root is needed to give a folder to another user and to switch to that user. The check
        // itself cannot run as root, because permission bits do not stop root from writing.
        if (::geteuid() != 0)
            QSKIP("needs root to make a folder the test user cannot write and to run as nobody");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv is not installed, so the test cannot run as an unprivileged user");
        // The entry lies in memory of the C library: it is not freed here, and another lookup may
        // overwrite it.
        const struct passwd* nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("no user nobody on this machine");

        QTemporaryDir root;
        // QTemporaryDir creates its folder for the owner alone. Without these rights the child
        // could not even reach the folders inside it.
        QVERIFY(QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                       | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                       | QFileDevice::ExeGroup));
        const QString programDir = root.filePath(QStringLiteral("share/"));
        const QString userConfig = root.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(programDir) && QDir().mkpath(userConfig));
        const QByteArray shared = configWith("NO", "10", "", "YES", "20");
        {
            // The inner block closes the file, and with that writes out its buffer, before the
            // folder is locked and the child reads it.
            QFile file(programDir + kConfig);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(shared);
        }
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(programDir, readOnly)); // 0555, owned by root
        // The folder was created by root, so the child could not store its options there without
        // becoming its owner.
        QVERIFY(::chown(QFile::encodeName(userConfig).constData(), nobody->pw_uid, nobody->pw_gid) == 0);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(childMark), programDir);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), userConfig);
        env.insert(QStringLiteral("HOME"), userConfig);
        // The child has no access to the screen of the user who started the test, so it draws
        // without one.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The inherited runtime folder belongs to the user of the parent process, and Qt complains
        // when it is owned by someone else.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(root.path());
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        // Drops the user, the group and the extra groups of root, since a group left over could
        // still grant access. The function name as last argument makes the test binary run this
        // one function only.
        child.start(setpriv, {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                              QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                              QStringLiteral("--"), QCoreApplication::applicationFilePath(), function});
        // The limit is in milliseconds, so two minutes. The call also returns false when the child
        // could not be started.
        QVERIFY(child.waitForFinished(120'000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
        if (child.exitStatus() == QProcess::NormalExit && (child.exitCode() == 126 || child.exitCode() == 127))
            QSKIP("nobody cannot run this test binary from where it lies");
        // The exit code alone is not enough, since a skipped test also ends with 0. The line that
        // reports this function as passed has to be in the output.
        const QString passed = QStringLiteral("PASS   : TestOptionsForm::") + function + QStringLiteral("()");
        QVERIFY2(output.contains(passed), qPrintable(output));

        // The shared file is untouched; the user's own holds the new options.
        QCOMPARE(readAll(programDir + kConfig), shared);
        const QByteArray own = readAll(QDir(userConfig).filePath(QStringLiteral("Flickmarrow/") + kConfig));
        QCOMPARE(configfile::read(own).options.BufferSize, 33);
        QVERIFY(QFile::setPermissions(programDir, readOnly | QFileDevice::WriteOwner)); // let the folder go
    }

    void mediaFileButton()
    {
        AppFixture app;
        app.create();
        TOptionsForm& f = form();
        f.mediaFile->setText(QStringLiteral("/m/old.wav"));
        app.main().setStatus(QStringLiteral("before"));
        // Called directly because the button is disabled while media is off. No answer is queued,
        // which counts as a cancelled file dialog and must change neither the path nor the status
        // text.
        f.MFbuttonClick(); // cancelled: nothing queued
        QCOMPARE(f.mediaFile->text(), QStringLiteral("/m/old.wav"));
        QCOMPARE(app.main().statusText(), QStringLiteral("before"));

        // The path takes a detour through a folder and back; the field must receive the shortened
        // form that ends in gong.mp3.
        app.dialogs.openAnswers << QStringList{app.path(QStringLiteral("sounds/../gong.mp3"))};
        // Disabled widgets ignore mouse clicks, so the button has to be enabled before the click
        // below can do anything.
        f.MFbutton->setEnabled(true);
        QTest::mouseClick(f.MFbutton, Qt::LeftButton);
        QCOMPARE(f.mediaFile->text(), app.path(QStringLiteral("gong.mp3")));
        QCOMPARE(app.main().statusText(), QStringLiteral("Media file defined."));
        const Dialogs::FileRequest& request = app.dialogs.openRequests.last();
        QCOMPARE(request.title, QStringLiteral("Open media file"));
        QCOMPARE(request.filters.size(), 1);
        QVERIFY(request.filters.first().startsWith(QStringLiteral("All files")));
        QVERIFY(!request.multiple);
    }

    void keys()
    {
        AppFixture app;
        app.create();
        TOptionsForm& f = form();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // A plain QDialog is rejected by Escape; this form has to stay open.
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(f.isVisible());
        QTest::keyClick(&f, Qt::Key_Return);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Accepted));

        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The result before this was Accepted, so reading Rejected afterwards shows that closing
        // the window really set it.
        f.close(); // the close box counts as Cancel
        QCOMPARE(f.result(), int(QDialog::Rejected));
        f.show();
        QTest::mouseClick(f.cancelButton, Qt::LeftButton);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Rejected));

        // Enter where the focus is when the dialog opens, in the editable
        // delimiter box, is OK too.
        for (QComboBox* box : {f.delimiterCombobox, f.quotingCombobox}) {
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            box->setFocus();
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
            QVERIFY(!f.isVisible());
            QCOMPARE(f.result(), int(QDialog::Accepted));
        }
    }
};
FLICKMARROW_TEST(TestOptionsForm)

#include "test_optionsform.moc"
