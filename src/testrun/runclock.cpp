/*
 * Adds the steady clock's elapsed milliseconds to a time of day read once at construction, then
 * turns the sum into a day fraction.
 */
#include "testrun/runclock.h"

#include "testrun/reactiontime.h"

#include <QTime>

SteadyRunClock::SteadyRunClock()
    : anchorMs_(QTime::currentTime().msecsSinceStartOfDay()),
      anchor_(std::chrono::steady_clock::now())
{
}

double SteadyRunClock::timeOfDay()
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - anchor_);
    return reactiontime::dayFraction(anchorMs_ + qint64(elapsed.count()));
}
