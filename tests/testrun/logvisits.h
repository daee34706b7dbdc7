// Made-up visits for the run log tests, shared with the child process writing them.
#pragma once
#include "testrun/runevents.h"

#include <QDateTime>
#include <QTimeZone>

// Visits made up for run log tests, the same in the test and in the child
// process that writes them.
namespace logvisits {

// The run's start: 10:15:02.120 on 16 December 2026, one hour east of UTC.
inline QDateTime start()
{
    return QDateTime(QDate(2026, 12, 16), QTime(10, 15, 2, 120), QTimeZone(3600));
}

// Visit n (from 1): a press on record n, whose label needs quoting, taking
// n milliseconds over a second.
inline runevents::Visit numbered(int n)
{
    runevents::Visit v;
    v.record = QString::number(n);
    v.row = n;
    v.label = QStringLiteral("label %1, \"quoted\"").arg(n);
    v.file = QStringLiteral("/pictures/p%1.jpg").arg(n);
    v.shown = true;
    v.response = runevents::Response::Press;
    v.reactionText = QStringLiteral("1.%1").arg(n % 1000);
    v.onsetMs = qint64(n) * 2'000;
    v.responseMs = *v.onsetMs + 1'000 + n % 1000;
    v.bufferHit = n % 2 == 0;
    return v;
}

// Visit n with a line that is hard to cut well: a label of several lines
// holding quotation marks, commas and characters of two to four bytes.
inline runevents::Visit awkward(int n)
{
    runevents::Visit v = numbered(n);
    v.label = QStringLiteral("M\u00f6we \u2602 %1, \"a\"\r\n\U0001F426 z").arg(n);
    v.file = QStringLiteral("/pictures/\u00e9t\u00e9 %1.jpg").arg(n);
    return v;
}

} // namespace logvisits
