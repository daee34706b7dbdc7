// The participant code: how it is cleaned, named in files and kept.
#include "testrun/participant.h"

#include "testrun/runlog.h"

#include <QSettings>
#include <QVariant>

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
