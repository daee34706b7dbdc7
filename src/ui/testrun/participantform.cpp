// The dialog that asks for the participant code before a run.
#include "testrun/participantform.h"

#include "common/dialogs.h"
#include "testrun/participant.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TParticipantForm::TParticipantForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Participant Code"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    codeEdit = new QLineEdit(this);
    codeEdit->setObjectName(QStringLiteral("codeEdit"));
    // No maxLength: the box would cut a long paste silently; a code over the
    // limit is shown whole, and the hint says so.
    // Room for a usual code at a glance.
    codeEdit->setMinimumWidth(codeEdit->fontMetrics().averageCharWidth() * 24);
    form->addRow(QStringLiteral("Participant code:"), codeEdit);
    codeHint = new QLabel(this);
    codeHint->setObjectName(QStringLiteral("codeHint"));
    codeHint->setWordWrap(true);
    form->addRow(QString(), codeHint);
    layout->addLayout(form);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(codeEdit, &QLineEdit::textChanged, this, &TParticipantForm::codeEdited);
    codeEdited();
}

void TParticipantForm::setCode(const QString& code)
{
    codeEdit->setText(code);
    codeEdit->selectAll();
}

QString TParticipantForm::code() const
{
    return participant::cleaned(codeEdit->text());
}

void TParticipantForm::codeEdited()
{
    const QString text = codeEdit->text();
    const QString line = participant::oneLine(text);
    if (line != text) {
        // A pasted line break would sit in the log as a two-line cell while
        // the box shows a blank: the box shows the space the log gets.
        const int cursor = participant::oneLine(text.left(codeEdit->cursorPosition())).size();
        codeEdit->setText(line);
        codeEdit->setCursorPosition(cursor);
        return; // setText comes back here with the one-line text
    }
    const QString given = code();
    const bool tooLong = participant::tooLong(given);
    if (tooLong)
        codeHint->setText(QStringLiteral("This code has %1 characters; a code has at most %2.")
                              .arg(given.size())
                              .arg(participant::kMaxLength));
    else
        codeHint->setText(QStringLiteral("At most %1 characters; a line break or tab becomes a space.")
                              .arg(participant::kMaxLength));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!given.isEmpty() && !tooLong);
}

std::optional<QString> askParticipantCode(Dialogs& dialogs, QWidget* parent, const QString& last)
{
    TParticipantForm form(parent);
    form.setCode(last);
    if (dialogs.exec(form) != QDialog::Accepted || form.code().isEmpty() || participant::tooLong(form.code()))
        return std::nullopt;
    return form.code();
}
