// Reaction times: clock readings as day fractions, the span text, and its milliseconds.
#pragma once
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

class QTime;

// Clock readings are times of day as fractions of a day (0 = midnight). A
// run's clock keeps counting past midnight, so a reading may exceed 1.
namespace reactiontime {

constexpr qint64 kMsPerDay = 86'400'000;

// The reading for a count of milliseconds since midnight.
double dayFraction(qint64 msSinceMidnight);
double dayFraction(const QTime& time);

// The reaction-time text [h:][m:]s[.ms] for a span of `ms` whole
// milliseconds (0 and more): each part without leading zeros, the digits
// after the point the millisecond count (1,005 ms is 1.5), none when it is 0.
QString msText(qint64 ms);

// The whole milliseconds from the reading `start` to `now`, exactly: both
// are whole milliseconds, so the span is rounded to the nearest one and the
// double arithmetic of day fractions cannot make it one short. A `now` below
// `start` lies on the next day: the span runs forward across midnight.
qint64 spanMs(double start, double now);

// The text of that span: msText(spanMs(start, now)).
QString spanText(double start, double now);

// The whole milliseconds a reaction-time text stands for, exactly: the
// digits after the point count milliseconds, so 1.5 is 1,005 and 1:0.999 is
// 60,999. Nothing for a text of another form (empty, letters, a fraction of
// more than three digits, a part out of its range, a number too large).
std::optional<qint64> textToMs(QStringView text);

} // namespace reactiontime
