// The wall-clock time as the program's CSV files write it (run_start, check_start).
#pragma once
#include <QDateTime>
#include <QString>

// One form for every time a file of the program holds, so that a run log and
// a display check from the same session sort and join as text.
namespace logtime {
// A time as ISO 8601 with milliseconds and its offset from UTC
// ("2026-12-16T10:15:02.120+01:00").
QString isoTime(const QDateTime& time);
} // namespace logtime
