#include "testrun/reactiontime.h"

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

QString spanText(double start, double now)
{
    if (now < start)
        now += 1.0;
    const double days = std::fabs(now - start);
    const double msSpan = days * 86'400'000.0;
    const double secSpan = days * 86'400.0;
    const double minSpan = days * 1'440.0;
    const double hourSpan = days * 24.0;
    // 64-bit so that a span of many days cannot overflow; within a day the
    // values are the same as with 32 bits.
    const qint64 ms = qint64(std::floor(msSpan)) % 1000;
    const qint64 sec = qint64(std::floor(secSpan)) % 60;
    const qint64 min = qint64(std::floor(minSpan)) % 60;
    const qint64 hours = qint64(std::floor(hourSpan));

    QString text;
    if (ms >= 1)
        text = QLatin1Char('.') + QString::number(ms);
    text.prepend(QString::number(sec));
    // The minute and hour parts depend on the unrounded spans, so a span of
    // exactly one minute that computes to 0.99999... minutes has none.
    if (minSpan >= 1) {
        text.prepend(QString::number(min) + QLatin1Char(':'));
        if (hourSpan >= 1)
            text.prepend(QString::number(hours) + QLatin1Char(':'));
    }
    return text;
}

} // namespace reactiontime
