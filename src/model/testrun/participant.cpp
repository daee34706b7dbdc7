#include "testrun/participant.h"

#include "common/dialogs.h"
#include "testrun/runlog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace participant {
namespace {
const char* const kAskKey = "run/askParticipant";
const char* const kLastKey = "run/participant";

QSettings userSettings()
{
    return QSettings(QStringLiteral("Flickmarrow"), QStringLiteral("Flickmarrow"));
}

bool store(const char* key, const QVariant& value)
{
    QSettings settings = userSettings();
    settings.setValue(QString::fromLatin1(key), value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
} // namespace

QString cleaned(const QString& typed)
{
    return typed.trimmed();
}

QString fileNamePart(const QString& code)
{
    return runlog::fileNameSafe(code, QLatin1Char('_'));
}

bool storedAsk()
{
    return userSettings().value(QString::fromLatin1(kAskKey), false).toBool();
}

bool storeAsk(bool on)
{
    return store(kAskKey, on);
}

QString storedLast()
{
    return userSettings().value(QString::fromLatin1(kLastKey)).toString();
}

bool storeLast(const QString& code)
{
    return store(kLastKey, code);
}

} // namespace participant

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
