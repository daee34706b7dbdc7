// The "Options" dialog: list characters, media file and buffer, read live by a run.
#include "settings/optionsform.h"

#include "settings/csvcharacters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {
const char* const kInternalError = "Internal error!";
const char* const kMediaFileDefined = "Media file defined.";
const char* const kMediaFileError = "Error opening media file!";
const char* const kEmptyDelimiter = "Delimiter cannot be empty!";
const char* const kEmptyQuoting = "Text quoting cannot be empty!";
// The media interval and the buffer size share this range, and kLowest is also what unreadable
// text turns into, so neither field can report 0 or less.
constexpr int kLowest = 1;
constexpr int kHighest = 255;

} // namespace

// The range is set here, before any value, because QSpinBox starts with bounds of its own and
// setValue clamps to whatever bounds are in force.
SpinEdit::SpinEdit(QWidget* parent)
    : QSpinBox(parent)
{
    setRange(kLowest, kHighest);
}

// Every text passes, so the field never holds back a keystroke: letters, an empty field and 999
// can all be typed. Turning such text into a number in range is left to valueFromText.
QValidator::State SpinEdit::validate(QString&, int&) const
{
    return QValidator::Acceptable;
}

// Blanks around the number are ignored. " 42 " gives 42, "300" gives 255, "-5" gives 1, and "" or
// "abc" gives 1.
int SpinEdit::valueFromText(const QString& text) const
{
    bool ok = false;
    // Reading 64 bits lets a number too large for an int still reach the clamp: "3000000000"
    // becomes 255 instead of counting as unreadable.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return kLowest;
    // The cast to int comes after the clamp, when the value already lies between the two bounds
    // and cannot be cut short.
    return int(std::clamp<qlonglong>(value, minimum(), maximum()));
}

// Replaces the text with the number valueFromText reads from it, so "abc" becomes "1" and "300"
// becomes "255". Going through the same reader keeps the shown text and the value in agreement.
void SpinEdit::fixup(QString& text) const
{
    text = textFromValue(valueFromText(text));
}

// The starting values are set before the signals are connected, so ticking the buffer box here
// does not call its handler and no bufferBoxChanged goes out during construction. Keep that order
// when adding controls.
TOptionsForm::TOptionsForm(QWidget* parent, Dialogs* dialogs)
    : QDialog(parent), dialogs_(dialogs)
{
    setWindowTitle(QStringLiteral("Options"));
    setObjectName(QStringLiteral("OptionsForm"));
    // A fixed dialog frame without the context-help button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    // Returns the widget with its own type, so one expression can create it, name it and assign it
    // to a typed member.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };

    GroupBox1 = named(new QGroupBox(QStringLiteral("CSV options"), this), "GroupBox1");
    Label1 = named(new QLabel(QStringLiteral("Delimiter"), GroupBox1), "Label1");
    delimiterCombobox = named(new QComboBox(GroupBox1), "delimiterCombobox");
    delimiterCombobox->setEditable(true);
    // With NoInsert a character the user types is used as the box's text but does not join the
    // list of suggestions.
    delimiterCombobox->setInsertPolicy(QComboBox::NoInsert);
    delimiterCombobox->addItems({QStringLiteral(";"), QStringLiteral(","), QStringLiteral("|")});
    delimiterCombobox->setEditText(QStringLiteral(";"));
    Label1->setBuddy(delimiterCombobox);
    Label2 = named(new QLabel(QStringLiteral("Text quoting"), GroupBox1), "Label2");
    quotingCombobox = named(new QComboBox(GroupBox1), "quotingCombobox");
    quotingCombobox->setEditable(true);
    quotingCombobox->setInsertPolicy(QComboBox::NoInsert);
    quotingCombobox->addItems({QStringLiteral("\""), QStringLiteral("'")});
    quotingCombobox->setEditText(QStringLiteral("\""));
    Label2->setBuddy(quotingCombobox);
    csvMessage = named(new QLabel(GroupBox1), "csvMessage");
    csvMessage->setWordWrap(true);
    csvMessage->setStyleSheet(QStringLiteral("color: #b00000;"));
    csvMessage->hide();
    auto* csv = new QGridLayout(GroupBox1);
    csv->addWidget(Label1, 0, 0);
    csv->addWidget(delimiterCombobox, 1, 0);
    csv->addWidget(Label2, 0, 1);
    csv->addWidget(quotingCombobox, 1, 1);
    csv->addWidget(csvMessage, 2, 0, 1, 2);

    GroupBox2 = named(new QGroupBox(QStringLiteral("Media options"), this), "GroupBox2");
    mediaCheckBox = named(new QCheckBox(QStringLiteral("Play media file"), GroupBox2), "mediaCheckBox");
    Label3 = named(new QLabel(QStringLiteral("Play at every nth image"), GroupBox2), "Label3");
    mediaInterval = named(new SpinEdit(GroupBox2), "mediaInterval");
    mediaInterval->setValue(10);
    Label3->setBuddy(mediaInterval);
    mediaFileLabel = named(new QLabel(QStringLiteral("Media file"), GroupBox2), "mediaFileLabel");
    mediaFile = named(new QLineEdit(GroupBox2), "mediaFile");
    mediaFile->setReadOnly(true);
    mediaFileLabel->setBuddy(mediaFile);
    MFbutton = named(new QPushButton(QStringLiteral("..."), GroupBox2), "MFbutton");
    // The width follows the font: the advance of four dots, one more than the caption has, plus 16
    // pixels.
    MFbutton->setFixedWidth(MFbutton->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    auto* media = new QGridLayout(GroupBox2);
    media->addWidget(mediaCheckBox, 0, 0, 1, 2);
    media->addWidget(Label3, 1, 0);
    media->addWidget(mediaInterval, 1, 1);
    media->addWidget(mediaFileLabel, 2, 0, 1, 2);
    media->addWidget(mediaFile, 3, 0);
    media->addWidget(MFbutton, 3, 1);
    mediaFile->setMinimumWidth(220);

    GroupBox3 = named(new QGroupBox(QStringLiteral("Buffer options"), this), "GroupBox3");
    bufferCheckBox = named(new QCheckBox(QStringLiteral("Use image buffer"), GroupBox3), "bufferCheckBox");
    bufferCheckBox->setChecked(true);
    Label4 = named(new QLabel(QStringLiteral("Buffer size (images)"), GroupBox3), "Label4");
    bufferSize = named(new SpinEdit(GroupBox3), "bufferSize");
    bufferSize->setValue(10);
    Label4->setBuddy(bufferSize);
    auto* buffer = new QGridLayout(GroupBox3);
    buffer->addWidget(bufferCheckBox, 0, 0, 1, 2);
    buffer->addWidget(Label4, 1, 0);
    buffer->addWidget(bufferSize, 1, 1);

    okButton = named(new QPushButton(QStringLiteral("OK"), this), "okButton");
    okButton->setDefault(true);
    cancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "cancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addWidget(GroupBox3);
    layout->addLayout(buttons);
    // The layout holds the dialog at its size hint, so the dialog grows when csvMessage is shown,
    // shrinks when it is hidden, and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each step of the loop links a control to the one before it, which is why it starts at 1. A
    // new control needs its place in this array, or Tab will not reach it in the order of the
    // layout.
    QWidget* order[] = {delimiterCombobox, quotingCombobox, mediaCheckBox, mediaInterval, mediaFile,
                        MFbutton, bufferCheckBox, bufferSize, okButton, cancelButton};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // An editable combo box keeps Enter to itself; here Enter means OK.
    delimiterCombobox->installEventFilter(this);
    quotingCombobox->installEventFilter(this);

    mediaFileDialog.title = QStringLiteral("Open media file");
    // Every file, also those without an extension.
    mediaFileDialog.filters = QStringList{QStringLiteral("All files (*)")};
    mediaFileDialog.mustExist = false;

    connect(mediaCheckBox, &QCheckBox::toggled, this, &TOptionsForm::mediaCheckBoxClick);
    connect(bufferCheckBox, &QCheckBox::toggled, this, &TOptionsForm::bufferCheckBoxClick);
    connect(okButton, &QPushButton::clicked, this, &TOptionsForm::okButtonClick);
    // The message goes as soon as either box changes.
    for (QComboBox* box : {delimiterCombobox, quotingCombobox}) {
        // setEditText emits this signal too when it alters the text, so showOptions can also
        // remove a message left from an earlier refusal.
        connect(box, &QComboBox::editTextChanged, this, [this] {
            csvMessage->clear();
            csvMessage->hide();
        });
    }
    connect(cancelButton, &QPushButton::clicked, this, &TOptionsForm::cancelButtonClick);
    connect(MFbutton, &QPushButton::clicked, this, &TOptionsForm::MFbuttonClick);

    // Media off: its controls start disabled. The buffer display is left
    // alone here; it follows the box once the user or EditOptions changes it.
    UpdateMediaControls();
}

// The order of the fields does not matter, but the two updates must come last. setChecked emits
// toggled only when the state changes, so without them a box that already matched would leave its
// controls and the buffer display as they were. When the buffer box does change, bufferBoxChanged
// goes out twice with the same value, so its receivers must bear repeats.
void TOptionsForm::showOptions(const Options& options)
{
    delimiterCombobox->setEditText(QString(options.Delimiter));
    quotingCombobox->setEditText(QString(options.Quoting));
    mediaCheckBox->setChecked(options.PlayMedia);
    // The spin box clamps what it is given: a stored interval of 0 shows as 1, and 1 is then what
    // a run reads. The buffer size below behaves the same way.
    mediaInterval->setValue(options.MediaInterval);
    mediaFile->setText(options.MediaFile);
    bufferCheckBox->setChecked(options.UseBuffer);
    bufferSize->setValue(options.BufferSize);
    UpdateMediaControls();
    UpdateBufferControls();
}

void TOptionsForm::UpdateMediaControls()
{
    // Qt does not support exceptions thrown out of a slot into its event loop, so whatever is
    // thrown here ends as a status message.
    try {
        const bool on = mediaCheckBox->isChecked();
        Label3->setEnabled(on);
        mediaInterval->setEnabled(on);
        mediaFileLabel->setEnabled(on);
        mediaFile->setEnabled(on);
        MFbutton->setEnabled(on);
    } catch (...) {
        emit statusMessage(QString::fromLatin1(kInternalError));
    }
}

void TOptionsForm::UpdateBufferControls()
{
    try {
        const bool on = bufferCheckBox->isChecked();
        Label4->setEnabled(on);
        bufferSize->setEnabled(on);
        // Sent on each call, not only on a change. Being inside the try block, it also has
        // exceptions from directly connected receivers caught below.
        emit bufferBoxChanged(on);
    } catch (...) {
        emit statusMessage(QString::fromLatin1(kInternalError));
    }
}

void TOptionsForm::mediaCheckBoxClick() { UpdateMediaControls(); }
void TOptionsForm::bufferCheckBoxClick() { UpdateBufferControls(); }
// Stores nothing itself: it only decides whether the dialog may close, and the edits stay in the
// controls for the caller to read.
void TOptionsForm::okButtonClick()
{
    const QString delimiter = delimiterCombobox->currentText();
    const QString quoting = quotingCombobox->currentText();
    // An empty box has no character to store: closing would lose every edit
    // made in the dialog.
    QString problem = delimiter.isEmpty() ? QString::fromLatin1(kEmptyDelimiter)
                      : quoting.isEmpty() ? QString::fromLatin1(kEmptyQuoting)
                                          : csvcharacters::problem(delimiter, quoting);
    // Only the first problem is reported, the delimiter's before the quoting's. With both boxes
    // empty the message is about the delimiter, and delimiterBad sends the focus there as well, so
    // text and focus agree.
    if (!problem.isEmpty()) {
        csvMessage->setText(problem);
        csvMessage->show();
        // The box to mend: the first one whose character cannot serve.
        const bool delimiterBad = delimiter.isEmpty() || !csvcharacters::problem(delimiter, QString()).isEmpty();
        (delimiterBad ? delimiterCombobox : quotingCombobox)->setFocus();
        return;
    }
    done(QDialog::Accepted);
}
// No control is reset, so after a Cancel runSettings() still reads the edits to the media and
// buffer boxes, until showOptions fills them again.
void TOptionsForm::cancelButtonClick() { done(QDialog::Rejected); }

void TOptionsForm::MFbuttonClick()
{
    try {
        if (!dialogs_)
            return;
        const QStringList chosen = dialogs_->openFiles(this, mediaFileDialog);
        // An empty list means nothing was chosen, and the file set earlier stays.
        if (chosen.isEmpty())
            return;
        // Only the first file counts. It is kept as an absolute path, so a later change of the
        // working directory does not alter which file is meant. Nothing here opens it or checks
        // that it exists.
        mediaFile->setText(QFileInfo(chosen.first()).absoluteFilePath());
        emit statusMessage(QString::fromLatin1(kMediaFileDefined));
    } catch (...) {
        emit statusMessage(QString::fromLatin1(kMediaFileError));
    }
}

// The dialog sees the key presses of both combo boxes before they do. Clicking okButton takes the
// same path as the mouse, so okButtonClick can still refuse, and returning true keeps the combo
// box from handling the key as well.
bool TOptionsForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == delimiterCombobox || watched == quotingCombobox) && event->type() == QEvent::KeyPress) {
        // The cast relies on the KeyPress test above, since only key events are QKeyEvent objects.
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            okButton->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog would reject on Escape. Accepting the event and returning keeps it from the base class
// and from parent widgets, while other keys, such as Enter for the default button, go on to
// QDialog.
void TOptionsForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Takes a copy of the controls at the moment of the call; later edits need another call. Both
// numbers lie within 1 to 255, but nothing ties the media box to the file, so playMedia can be
// true while mediaFile is empty.
RunSettings TOptionsForm::runSettings() const
{
    RunSettings settings;
    settings.useBuffer = bufferCheckBox->isChecked();
    settings.bufferSize = bufferSize->value();
    settings.playMedia = mediaCheckBox->isChecked();
    settings.mediaInterval = mediaInterval->value();
    settings.mediaFile = mediaFile->text();
    return settings;
}
