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

// The reaction-time text [h:][m:]s[.ms] for the span from `start` to `now`.
// The spans are taken from the day fractions in double precision and rounded
// down, so a span can read one millisecond short (12:00:00.000 to
// 12:00:01.005 reads 1.4): that is the published form of the times and must
// not change. The digits after the point are the millisecond count without
// leading zeros (1.5 is 1,005 ms). A `now` below `start` lies on the next
// day: the span runs forward across midnight.
QString spanText(double start, double now);

// The whole milliseconds a reaction-time text stands for, exactly: the
// digits after the point count milliseconds, so 1.5 is 1,005 and 1:0.999 is
// 60,999. Nothing for a text of another form (empty, letters, a fraction of
// more than three digits, a part out of its range, a number too large).
std::optional<qint64> textToMs(QStringView text);

} // namespace reactiontime
