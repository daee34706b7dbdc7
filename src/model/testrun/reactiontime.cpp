// Reaction-time arithmetic: day fractions, the span text, and the text read back as ms.
#include "testrun/reactiontime.h"

#include <QList>
#include <QTime>

#include <cmath>

namespace reactiontime {

double dayFraction(qint64 msSinceMidnight)
{
    return double(msSinceMidnight) / double(kMsPerDay);
}

double dayFraction(const QTime& time)
{
    return dayFraction(qint64(time.msecsSinceStartOfDay()));
}

QString msText(qint64 ms)
{
    const qint64 hours = ms / 3'600'000;
    const qint64 min = ms / 60'000 % 60;
    const qint64 sec = ms / 1000 % 60;
    const qint64 part = ms % 1000;
    QString text = QString::number(sec);
    if (part >= 1)
        text += QLatin1Char('.') + QString::number(part);
    if (ms >= 60'000) {
        text.prepend(QString::number(min) + QLatin1Char(':'));
        if (ms >= 3'600'000)
            text.prepend(QString::number(hours) + QLatin1Char(':'));
    }
    return text;
}

qint64 spanMs(double start, double now)
{
    if (now < start)
        now += 1.0;
    return std::llround((now - start) * double(kMsPerDay));
}

QString spanText(double start, double now)
{
    return msText(spanMs(start, now));
}

std::optional<qint64> textToMs(QStringView text)
{
    // Whole decimal numbers of up to nine digits each, so nothing overflows.
    const auto number = [](QStringView digits) -> std::optional<qint64> {
        if (digits.isEmpty() || digits.size() > 9)
            return std::nullopt;
        qint64 value = 0;
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + (c.unicode() - '0');
        }
        return value;
    };

    qint64 ms = 0;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        const QStringView fraction = text.mid(point + 1);
        const std::optional<qint64> count = fraction.size() <= 3 ? number(fraction) : std::nullopt;
        if (!count)
            return std::nullopt;
        ms = *count;
        text = text.left(point);
    }
    const QList<QStringView> parts = text.split(QLatin1Char(':'));
    if (parts.size() > 3)
        return std::nullopt;
    // Seconds last, then minutes, then hours; a part with a larger one before
    // it stays below 60, as the text is written.
    static constexpr qint64 kUnit[] = {1'000, 60'000, 3'600'000};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<qint64> value = number(parts[parts.size() - 1 - i]);
        if (!value || (i + 1 < parts.size() && *value >= 60))
            return std::nullopt;
        ms += *value * kUnit[i];
    }
    return ms;
}

} // namespace reactiontime
