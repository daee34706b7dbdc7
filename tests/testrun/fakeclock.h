#pragma once
#include "testrun/reactiontime.h"
#include "testrun/runclock.h"

#include <QList>
#include <QTime>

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

    QList<double> readings;
    int reads = 0;
    // Called at each reading, before it is given out.
    std::function<void()> onRead;
};

inline double at(int h, int m, int s, int ms)
{
    return reactiontime::dayFraction(QTime(h, m, s, ms));
}
