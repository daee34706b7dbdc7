#pragma once
#include <QtGlobal>

#include <chrono>

// The run's clock. Readings are times of day as fractions of a day
// (reactiontime.h); tests hand in a clock of their own.
class RunClock {
public:
    virtual ~RunClock() = default;
    virtual double timeOfDay() = 0;
};

// Reads a monotonic clock anchored once to the local time of day, so that a
// change of the system clock during a run (daylight saving, a time server)
// cannot distort a span. Readings are whole milliseconds, like the local
// clock's, and keep counting past midnight.
class SteadyRunClock : public RunClock {
public:
    SteadyRunClock();
    double timeOfDay() override;

private:
    qint64 anchorMs_;
    std::chrono::steady_clock::time_point anchor_;
};
