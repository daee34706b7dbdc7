// The dialog that asks for the participant code before a run.
#include "testrun/participantform.h"

#include "common/dialogs.h"
#include "testrun/participant.h"

#include <QDialogButtonBox>
#include <QFormLayout>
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
    codeEdit->setMaxLength(participant::kMaxLength);
    // Room for a usual code at a glance.
    codeEdit->setMinimumWidth(codeEdit->fontMetrics().averageCharWidth() * 24);
    form->addRow(QStringLiteral("Participant code:"), codeEdit);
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
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!code().isEmpty());
}

std::optional<QString> askParticipantCode(Dialogs& dialogs, QWidget* parent, const QString& last)
{
    TParticipantForm form(parent);
    form.setCode(last);
    if (dialogs.exec(form) != QDialog::Accepted || form.code().isEmpty())
        return std::nullopt;
    return form.code();
}
