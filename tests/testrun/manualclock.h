// Test helpers for run timing without a window: a clock set by hand and a table of cells.
#pragma once
#include "testrun/reactiontime.h"
#include "testrun/runclock.h"
#include "testrun/runtiming.h"

#include <QDateTime>
#include <QMap>
#include <QPair>

// A clock the test sets to the microsecond; the time of day runs from noon.
class ManualClock : public RunClock {
public:
    explicit ManualClock(qint64& nowUs)
        : now_(nowUs)
    {
    }
    double timeOfDay() override { return timeOfDayAt(monotonicMs()); }
    qint64 monotonicMs() override { return runclock::floorMs(now_); }
    qint64 monotonicUs() override { return now_; }
    double timeOfDayAt(qint64 mono) override { return reactiontime::dayFraction(kNoon + mono); }
    QDateTime dateTime() override { return {}; }
    static constexpr qint64 kNoon = 12 * 3600 * 1000;

private:
    qint64& now_;
};

// The list's cells as the timing reads and writes them.
class Cells : public runtiming::RecordTable {
public:
    QString cell(int col, int row) const override { return cells.value({col, row}); }
    void setTime(int row, const QString& text) override { cells[{3, row}] = text; }
    QMap<QPair<int, int>, QString> cells;
};
