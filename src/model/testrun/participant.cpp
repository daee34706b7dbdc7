// The participant code: how it is cleaned, named in files and kept.
#include "testrun/participant.h"

#include "testrun/runlog.h"

#include <QSettings>
#include <QVariant>

namespace participant {
namespace {
// Cleans a typed participant code for the log and its file name, and keeps the last code and the
// ask switch in per-user settings. cleaned() passes the text through oneLine() before trimming,
// and tooLong() measures what it is given, so cleaning comes first. Both store functions go
// through store(), which tells whether the write succeeded.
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
    // Writes the value out now, so that status() covers this write and not just the change in
    // memory.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
} // namespace

QString oneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        const bool breaks = category == QChar::Other_Control || category == QChar::Separator_Line
                            || category == QChar::Separator_Paragraph;
        if (breaks) {
            // A pasted "\r\n" or a tab between two cells is one gap.
            if (!inBreak)
                line.append(QLatin1Char(' '));
        } else {
            line.append(c);
        }
        // Ordinary spaces are not breaks, so a space followed by a tab yields two spaces.
        inBreak = breaks;
    }
    return line;
}

QString cleaned(const QString& typed)
{
    // Trimming comes last because breaks at the ends have become spaces by then: a tab, "P07" and
    // a line break give " P07 ", then "P07".
    return oneLine(typed).trimmed();
}

bool tooLong(const QString& code)
{
    return code.size() > kMaxLength;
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
