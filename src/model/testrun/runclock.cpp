// The run's steady clock, anchored once to the time of day, and the age of input events.
#include "testrun/runclock.h"

#include "testrun/reactiontime.h"

#include <ctime>

qint64 SystemTimeSource::monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

qint64 SystemTimeSource::monotonicUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

QDateTime SystemTimeSource::wallClock()
{
    return QDateTime::currentDateTime();
}

SteadyRunClock::SteadyRunClock(std::unique_ptr<TimeSource> source)
    : source_(std::move(source)),
      anchorMs_(source_->wallClock().time().msecsSinceStartOfDay()),
      anchorMono_(source_->monotonicMs())
{
}

double SteadyRunClock::timeOfDay()
{
    return timeOfDayAt(source_->monotonicMs());
}

double SteadyRunClock::timeOfDayAt(qint64 mono)
{
    return reactiontime::dayFraction(anchorMs_ + (mono - anchorMono_));
}

qint64 SteadyRunClock::monotonicMs()
{
    return source_->monotonicMs();
}

qint64 SteadyRunClock::monotonicUs()
{
    return source_->monotonicUs();
}

QDateTime SteadyRunClock::dateTime()
{
    return source_->wallClock();
}

namespace runclock {

std::optional<qint64> eventAge(qint64 nowMs, quint64 stamp, qint64 boundMs)
{
    if (stamp == 0)
        return std::nullopt;
    qint64 age;
    if (stamp <= 0xffffffffu) {
        // Compared in 32 bits: a stamp from just before the counter wrapped
        // is still a moment ago.
        age = qint64(quint32(quint32(quint64(nowMs)) - quint32(stamp)));
    } else {
        if (stamp > quint64(nowMs))
            return std::nullopt;
        age = nowMs - qint64(stamp);
    }
    if (age > boundMs)
        return std::nullopt;
    return age;
}

} // namespace runclock
