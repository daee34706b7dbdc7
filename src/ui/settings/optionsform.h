// The "Options" dialog, whose media and buffer controls a run reads live.
#pragma once
#include "common/dialogs.h"
#include "settings/options.h"
#include "settings/runsettings.h"

#include <QDialog>
#include <QSpinBox>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// An integer field from 1 to 255. Values set from outside that range show
// as the nearer bound; typed text is taken as it stands, an integer outside
// the range as the nearer bound and anything else as 1.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& text) const override;
};

// The options dialog "Options". A test run reads five of its controls live
// (mediaCheckBox, mediaInterval, mediaFile, bufferCheckBox, bufferSize), so
// they keep whatever the user left in them until EditOptions fills them again.
class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    // `dialogs` asks for the media file (none: the button does nothing).
    explicit TOptionsForm(QWidget* parent = nullptr, Dialogs* dialogs = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* delimiterCombobox = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* quotingCombobox = nullptr;
    // Says under the two boxes why OK was refused; hidden while empty.
    QLabel* csvMessage = nullptr;

    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* mediaCheckBox = nullptr;
    QLabel* Label3 = nullptr;
    SpinEdit* mediaInterval = nullptr;
    QLabel* mediaFileLabel = nullptr; // the caption above mediaFile
    QLineEdit* mediaFile = nullptr;
    QPushButton* MFbutton = nullptr;

    QGroupBox* GroupBox3 = nullptr;
    QCheckBox* bufferCheckBox = nullptr;
    QLabel* Label4 = nullptr;
    SpinEdit* bufferSize = nullptr;

    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    Dialogs::FileRequest mediaFileDialog;

    // The controls show these stored options, as every showing of the dialog
    // begins.
    void showOptions(const Options& options);
    // Enables the interval, the media file and its button as media are on.
    void UpdateMediaControls();
    // Enables the buffer size as the buffer is on, and tells the main
    // window, which shows or hides its buffer display to match.
    void UpdateBufferControls();

    // What a run reads of the media and buffer boxes, as they stand now:
    // the boxes are the run's source, not the stored options.
    RunSettings runSettings() const;

    void mediaCheckBoxClick();
    void bufferCheckBoxClick();
    // Closes the dialog with OK, unless the delimiter or quoting box is empty
    // or holds a character that cannot make a list file: then the dialog
    // stays open with the edits and says why next to the boxes.
    void okButtonClick();
    void cancelButtonClick();
    void MFbuttonClick();

signals:
    void statusMessage(const QString& text);
    void bufferBoxChanged(bool on);

protected:
    // Escape does not close the dialog: Cancel has no key of its own.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Dialogs* dialogs_ = nullptr;
};
