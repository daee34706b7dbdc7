// Test run clock moved by hand: readings given out in order, stamps for events.
#pragma once
#include "testrun/reactiontime.h"
#include "testrun/runclock.h"

#include <QDateTime>
#include <QList>
#include <QTime>

#include <cmath>
#include <functional>

// A run clock that a test moves by hand: readings are given out in order and
// the last one repeats.
class FakeClock : public RunClock {
public:
    // The readings from now on.
    void set(std::initializer_list<QTime> times)
    {
        readings.clear();
        for (const QTime& t : times)
            readings << reactiontime::dayFraction(t);
    }

    double timeOfDay() override
    {
        ++reads;
        if (onRead)
            onRead();
        return readings.size() > 1 ? readings.takeFirst() : readings.value(0);
    }

    // The monotonic clock at the moment of the next reading (which it does
    // not take): both name the same moment, as on the real clock.
    qint64 monotonicMs() override
    {
        return monoBase + std::llround(readings.value(0) * double(reactiontime::kMsPerDay));
    }

    // Takes the next reading, as timeOfDay() does, but gives the moment
    // asked for.
    double timeOfDayAt(qint64 mono) override
    {
        timeOfDay();
        return reactiontime::dayFraction(mono - monoBase);
    }

    QDateTime dateTime() override { return wallClock; }

    // The window system's time stamp of an event made at `time`.
    quint64 stampAt(const QTime& time) const
    {
        return quint32(monoBase + time.msecsSinceStartOfDay());
    }

    QList<double> readings;
    // Far from the small stamps that QTest gives its events, so that those
    // never pass for real ones.
    qint64 monoBase = qint64(1) << 31;
    QDateTime wallClock = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::OffsetFromUTC, 3600);
    int reads = 0;
    // Called at each reading, before it is given out.
    std::function<void()> onRead;
};

inline double at(int h, int m, int s, int ms)
{
    return reactiontime::dayFraction(QTime(h, m, s, ms));
}
