// The "Run Settings" dialog: gaps, durations, responses, instructions, screen and markers.
#include "settings/runsettingsform.h"

#include "settings/protocolfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Returning T* rather than QWidget* lets the result go straight into a typed member or have its
// own methods called.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// QSpinBox shows its special text in place of the number when the value is the minimum, here 0. A
// box made with "no limit" thus reads "no limit" at 0 while value() still returns 0; with the
// default empty text it reads "0 ms".
QSpinBox* msBox(QWidget* parent, const char* name, const QString& atZero = {})
{
    auto* box = named(new QSpinBox(parent), name);
    // The lower bound must stay 0, or the special text would appear at another value.
    box->setRange(0, protocol::kMaxMs);
    box->setSuffix(QStringLiteral(" ms"));
    box->setSingleStep(50);
    box->setSpecialValueText(atZero);
    box->setAccelerated(true);
    return box;
}

} // namespace

// Builds the controls, connects them, and only then fills them through showProtocol, which also
// sets which of them start enabled.
TRunSettingsForm::TRunSettingsForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Run Settings"));
    setObjectName(QStringLiteral("RunSettingsForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    auto* trials = named(new QGroupBox(QStringLiteral("Trials"), this), "trialsGroup");
    gapCombo = named(new QComboBox(trials), "gapCombo");
    // In the order of protocol::Gap.
    gapCombo->addItems({QStringLiteral("None: the next picture at once"), QStringLiteral("Blank screen"),
                        QStringLiteral("Fixation cross")});
    gapMinMs = msBox(trials, "gapMinMs");
    gapMaxMs = msBox(trials, "gapMaxMs");
    auto* gapRange = new QHBoxLayout;
    gapRange->addWidget(new QLabel(QStringLiteral("from"), trials));
    gapRange->addWidget(gapMinMs);
    gapRange->addWidget(new QLabel(QStringLiteral("to"), trials));
    gapRange->addWidget(gapMaxMs);
    gapRange->addStretch();
    // Zero stands for the absence of a limit in both boxes, and the text in place of the number
    // tells the user so.
    pictureMs = msBox(trials, "pictureMs", QStringLiteral("until the response"));
    responseWindowMs = msBox(trials, "responseWindowMs", QStringLiteral("no limit"));
    auto* trialsForm = new QFormLayout(trials);
    trialsForm->addRow(QStringLiteral("&Gap between pictures"), gapCombo);
    auto* gapRangeLabel = new QLabel(QStringLiteral("Gap &duration (drawn)"), trials);
    gapRangeLabel->setBuddy(gapMinMs);
    trialsForm->addRow(gapRangeLabel, gapRange);
    trialsForm->addRow(QStringLiteral("&Picture shown for"), pictureMs);
    trialsForm->addRow(QStringLiteral("Response &window"), responseWindowMs);

    auto* responses = named(new QGroupBox(QStringLiteral("Responses"), this), "responsesGroup");
    leftButtonBox = named(new QCheckBox(QStringLiteral("&Left mouse button"), responses), "leftButtonBox");
    anyButtonBox = named(new QCheckBox(QStringLiteral("Any mouse &button"), responses), "anyButtonBox");
    keysBox = named(new QCheckBox(QStringLiteral("&Keys"), responses), "keysBox");
    touchBox = named(new QCheckBox(QStringLiteral("&Touch"), responses), "touchBox");
    keysEdit = named(new QLineEdit(responses), "keysEdit");
    keysEdit->setPlaceholderText(QStringLiteral("any key; or key names, e.g. F J Space"));
    correctEdit = named(new QLineEdit(responses), "correctEdit");
    correctEdit->setPlaceholderText(QStringLiteral("e.g. cat=F; dog=J"));
    auto* kinds = new QGridLayout;
    kinds->addWidget(leftButtonBox, 0, 0);
    kinds->addWidget(anyButtonBox, 0, 1);
    kinds->addWidget(keysBox, 1, 0);
    kinds->addWidget(touchBox, 1, 1);
    auto* responsesForm = new QFormLayout(responses);
    responsesForm->addRow(QStringLiteral("Counted"), kinds);
    responsesForm->addRow(QStringLiteral("K&ey names"), keysEdit);
    responsesForm->addRow(QStringLiteral("&Correct responses"), correctEdit);

    instructionsEdit = named(new QPlainTextEdit(this), "instructionsEdit");
    instructionsEdit->setPlaceholderText(QStringLiteral("Shown before the first picture until a response"));
    // Tab moves on to the next control instead of typing a tab character into the instructions.
    instructionsEdit->setTabChangesFocus(true);
    instructionsEdit->setFixedHeight(instructionsEdit->fontMetrics().lineSpacing() * 4 + 12);
    screenCombo = named(new QComboBox(this), "screenCombo");
    // Must come before lineEdit() is used below, since a combo box that is not editable has no
    // line edit and returns null. Being editable also lets the box hold the name of a screen that
    // is not connected now.
    screenCombo->setEditable(true);
    screenCombo->setInsertPolicy(QComboBox::NoInsert);
    screenCombo->lineEdit()->setPlaceholderText(QStringLiteral("the main window's screen"));

    markersGroup = named(new QGroupBox(QStringLiteral("Markers"), this), "markersGroup");
    markerPortEdit = named(new QLineEdit(markersGroup), "markerPortEdit");
    markerPortEdit->setPlaceholderText(QStringLiteral("off; or a serial port, e.g. /dev/ttyUSB0"));
    markerBaud = named(new QSpinBox(markersGroup), "markerBaud");
    // The bounds keep out zero and negative rates, so editedProtocol takes the value without a
    // check of its own.
    markerBaud->setRange(1, 99999999);
    markerCodeCombo = named(new QComboBox(markersGroup), "markerCodeCombo");
    // In the order of protocol::MarkerCode.
    markerCodeCombo->addItems({QStringLiteral("Record number"), QStringLiteral("Position in the run"),
                               QStringLiteral("Code of the label")});
    markerCodesEdit = named(new QLineEdit(markersGroup), "markerCodesEdit");
    markerCodesEdit->setPlaceholderText(QStringLiteral("e.g. cat=1; dog=2"));
    markerResetMs = msBox(markersGroup, "markerResetMs", QStringLiteral("none"));
    // Replaces the step of 50 that msBox sets, so the arrows change the reset time by single
    // milliseconds.
    markerResetMs->setSingleStep(1);
    markerResponseCode = named(new QSpinBox(markersGroup), "markerResponseCode");
    // Codes run from 1 to 255; 0 is the minimum, shown as "none", and editedProtocol treats it as
    // no code set.
    markerResponseCode->setRange(0, 255);
    markerResponseCode->setSpecialValueText(QStringLiteral("none"));
    auto* markersForm = new QFormLayout(markersGroup);
    markersForm->addRow(QStringLiteral("Po&rt"), markerPortEdit);
    markersForm->addRow(QStringLiteral("Ba&ud"), markerBaud);
    markersForm->addRow(QStringLiteral("Code at an &onset"), markerCodeCombo);
    markersForm->addRow(QStringLiteral("L&abel codes"), markerCodesEdit);
    markersForm->addRow(QStringLiteral("Reset to 0 a&fter"), markerResetMs);
    markersForm->addRow(QStringLiteral("Code at a re&sponse"), markerResponseCode);

    message = named(new QLabel(this), "message");
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: #b00000;"));
    message->hide();

    okButton = named(new QPushButton(QStringLiteral("OK"), this), "okButton");
    okButton->setDefault(true);
    cancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "cancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* other = new QFormLayout;
    other->addRow(QStringLiteral("&Instructions"), instructionsEdit);
    other->addRow(QStringLiteral("Scree&n"), screenCombo);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(trials);
    left->addWidget(responses);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addLayout(other);
    right->addWidget(markersGroup);
    right->addStretch();
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(message);
    layout->addLayout(buttons);
    // The dialog follows its size hint, so it grows to make room when the message appears and
    // shrinks again when it is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(okButton, &QPushButton::clicked, this, &TRunSettingsForm::okButtonClick);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The gap's bounds mean nothing without a gap, the key names nothing
    // without keys.
    connect(gapCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 0 is the entry for no gap. This runs only when the index changes, so showProtocol
        // sets the same two states itself.
        gapMinMs->setEnabled(index != 0);
        gapMaxMs->setEnabled(index != 0);
    });
    connect(keysBox, &QCheckBox::toggled, keysEdit, &QWidget::setEnabled);
    // textEdited comes from the user's typing and not from setText, so filling the fields does not
    // run this; showProtocol clears the message on its own.
    for (QLineEdit* edit : {keysEdit, correctEdit, markerCodesEdit})
        connect(edit, &QLineEdit::textEdited, message, [this] {
            message->clear();
            message->hide();
        });

    // Runs last because it needs every control to exist. It gives the dialog a complete set of
    // default values even if the caller never shows a protocol.
    showProtocol(RunProtocol{});
}

// The list is rebuilt on each showing, so it follows screens connected or removed since. The empty
// first entry stands for no chosen screen and lets the placeholder show.
void TRunSettingsForm::fillScreens(const QString& current)
{
    screenCombo->clear();
    screenCombo->addItem(QString());
    for (const QScreen* screen : QGuiApplication::screens())
        screenCombo->addItem(screen->name());
    // Has to come last: clear() empties the edit text, and adding the first item to an empty combo
    // box makes that item current. A name that matches no present screen is still shown, and so
    // survives an OK without edits.
    screenCombo->setEditText(current);
}

// The counterpart of editedProtocol: a field added to one needs its line in the other, or opening
// the dialog and pressing OK would lose its value.
void TRunSettingsForm::showProtocol(const RunProtocol& p)
{
    // The enum value serves as the index, so the items must stay in the order of protocol::Gap;
    // editedProtocol casts the index back.
    gapCombo->setCurrentIndex(int(p.gap));
    // Set directly because currentIndexChanged stays silent when the index is already the right
    // one. The key names below are handled this way for the same reason.
    gapMinMs->setEnabled(p.gap != protocol::Gap::None);
    gapMaxMs->setEnabled(p.gap != protocol::Gap::None);
    gapMinMs->setValue(p.gapMinMs);
    gapMaxMs->setValue(p.gapMaxMs);
    pictureMs->setValue(p.pictureMs);
    responseWindowMs->setValue(p.responseWindowMs);
    leftButtonBox->setChecked(p.responses & protocol::LeftButton);
    anyButtonBox->setChecked(p.responses & protocol::AnyButton);
    keysBox->setChecked(p.responses & protocol::Keys);
    touchBox->setChecked(p.responses & protocol::Touch);
    keysEdit->setEnabled(keysBox->isChecked());
    keysEdit->setText(protocol::keysText(p.keys));
    correctEdit->setText(protocol::correctText(p.correct, u"; "));
    instructionsEdit->setPlainText(p.instructions);
    fillScreens(p.screen);
    markerPortEdit->setText(p.markerPort);
    markerBaud->setValue(p.markerBaud);
    markerCodeCombo->setCurrentIndex(int(p.markerCode));
    markerCodesEdit->setText(protocol::markerCodesText(p.markerCodes, u"; "));
    markerResetMs->setValue(p.markerResetMs);
    // An unset code is shown as 0, which the box displays as "none"; editedProtocol turns it back
    // by leaving the field alone.
    markerResponseCode->setValue(p.markerResponseCode.value_or(0));
    message->clear();
    message->hide();
}

// Reads the controls into a fresh RunProtocol and stops at the first thing it must refuse, so
// `why` gets one reason, and only on a refusal. It changes no control and can be called at any
// time, with a null `why` if the reason is not wanted.
std::optional<RunProtocol> TRunSettingsForm::editedProtocol(QString* why) const
{
    // Stores the reason, if the caller wants it, and yields the empty result, so each check can
    // refuse in a single return.
    const auto refuse = [why](const QString& text) -> std::optional<RunProtocol> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    RunProtocol p;
    p.gap = protocol::Gap(gapCombo->currentIndex());
    p.gapMinMs = gapMinMs->value();
    p.gapMaxMs = gapMaxMs->value();
    // Equal bounds pass: 500 to 500 is a gap of fixed length, while 600 to 500 is refused.
    if (p.gapMinMs > p.gapMaxMs)
        return refuse(QStringLiteral("The gap's least duration is above its most."));
    p.pictureMs = pictureMs->value();
    p.responseWindowMs = responseWindowMs->value();
    // Each ticked box adds its flag: left button and keys together give LeftButton | Keys. With no
    // box ticked the result is 0, which the next check refuses.
    p.responses = (leftButtonBox->isChecked() ? protocol::LeftButton : 0u)
                  | (anyButtonBox->isChecked() ? protocol::AnyButton : 0u)
                  | (keysBox->isChecked() ? protocol::Keys : 0u) | (touchBox->isChecked() ? protocol::Touch : 0u);
    if (p.responses == 0)
        return refuse(QStringLiteral("Choose at least one kind of response."));
    QString reason;
    // The test below is of the optional, not of the list in it: a list without names is a valid
    // result, and only text that cannot be read is refused, with the parser's reason after the
    // field's name.
    const std::optional<QStringList> keys = protocol::readKeys(keysEdit->text(), &reason);
    if (!keys)
        return refuse(QStringLiteral("Key names: ") + reason + QLatin1Char('.'));
    p.keys = *keys;
    const auto correct = protocol::readCorrect(correctEdit->text(), &reason);
    if (!correct)
        return refuse(QStringLiteral("Correct responses: ") + reason + QLatin1Char('.'));
    p.correct = *correct;
    // As the protocol file keeps it: without blanks at either end, though
    // with the line breaks there.
    const QString typed = instructionsEdit->toPlainText();
    // The line break is left out of the blanks, so the two loops below stop at it and empty lines
    // at either end are kept.
    const auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n'); };
    // "  Press F \n " has 12 characters: `from` moves to 2, `to` drops to 11 and stops behind the
    // line break, and mid(2, 9) gives "Press F \n". The blank before the line break stays, as it
    // is not at the end.
    qsizetype from = 0;
    qsizetype to = typed.size();
    while (from < to && blank(typed[from]))
        ++from;
    // The bound is `from`, not 0: in a text of three blanks the first loop already reached 3, so
    // this one does not run and the result is empty.
    while (to > from && blank(typed[to - 1]))
        --to;
    p.instructions = typed.mid(from, to - from);
    // A name of blanks only becomes empty, the same as the first entry of the list.
    p.screen = screenCombo->currentText().trimmed();
    p.markerPort = markerPortEdit->text().trimmed();
    p.markerBaud = markerBaud->value();
    p.markerCode = protocol::MarkerCode(markerCodeCombo->currentIndex());
    // Read whichever kind of code is chosen above, so label codes are kept while another kind is
    // in use, and unreadable ones are refused even then.
    const auto codes = protocol::readMarkerCodes(markerCodesEdit->text(), &reason);
    if (!codes)
        return refuse(QStringLiteral("Label codes: ") + reason + QLatin1Char('.'));
    p.markerCodes = *codes;
    p.markerResetMs = markerResetMs->value();
    if (markerResponseCode->value() > 0)
        p.markerResponseCode = markerResponseCode->value();
    return p;
}

// The protocol built here serves only as a check and is dropped. The controls keep their values
// after accept(), so editedProtocol can be called again for the result. On a refusal the dialog
// stays open with the edits untouched.
void TRunSettingsForm::okButtonClick()
{
    QString why;
    if (!editedProtocol(&why)) {
        message->setText(why);
        message->show();
        return;
    }
    accept();
}
