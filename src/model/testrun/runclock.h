// The run's clock: a monotonic source anchored to the time of day, and input event ages.
#pragma once
#include <QDateTime>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace runclock {
// The millisecond a microsecond moment falls in (rounded down, also below 0).
constexpr qint64 floorMs(qint64 us)
{
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}
} // namespace runclock

// Where the run's clock gets its time: a monotonic clock, which never jumps,
// and the local wall clock. Tests hand in sources of their own to jump the
// wall clock or cross midnight.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Milliseconds of the monotonic clock (the clock the window system's
    // event time stamps count on).
    virtual qint64 monotonicMs() = 0;
    // Microseconds of the same clock (a display system's report of when a
    // frame was shown is that fine).
    virtual qint64 monotonicUs() { return monotonicMs() * 1000; }
    // The local date and time, with its offset from UTC.
    virtual QDateTime wallClock() = 0;
};

// The system's monotonic clock and local time.
class SystemTimeSource : public TimeSource {
public:
    qint64 monotonicMs() override;
    qint64 monotonicUs() override;
    QDateTime wallClock() override;
};

// The run's clock. Readings are times of day as fractions of a day
// (reactiontime.h); tests hand in a clock of their own.
class RunClock {
public:
    virtual ~RunClock() = default;
    virtual double timeOfDay() = 0;
    // The monotonic clock in milliseconds, for the age of an input event
    // and the times of the run's record. Reading it never moves timeOfDay().
    virtual qint64 monotonicMs() = 0;
    // The reading for the moment `mono` of the monotonic clock (now, or a
    // moment ago), so that one reading of the monotonic clock serves both.
    virtual double timeOfDayAt(qint64 mono) = 0;
    // Microseconds of the monotonic clock, the clock of picture onsets.
    virtual qint64 monotonicUs() { return monotonicMs() * 1000; }
    // The reading for the moment `monoUs` (microseconds of the monotonic
    // clock): the reading of the millisecond it falls in, so that readings
    // stay whole milliseconds and reaction-time texts keep their form.
    double timeOfDayAtUs(qint64 monoUs) { return timeOfDayAt(runclock::floorMs(monoUs)); }
    // The local date and time with offset, for the run's record.
    virtual QDateTime dateTime() = 0;
};

// Reads the monotonic clock anchored once to the local time of day, so that
// a change of the system clock during a run (daylight saving, a time server)
// cannot distort a span. Readings are whole milliseconds, like the local
// clock's, and keep counting past midnight.
class SteadyRunClock : public RunClock {
public:
    explicit SteadyRunClock(std::unique_ptr<TimeSource> source = std::make_unique<SystemTimeSource>());
    double timeOfDay() override;
    qint64 monotonicMs() override;
    qint64 monotonicUs() override;
    double timeOfDayAt(qint64 mono) override;
    QDateTime dateTime() override;

private:
    std::unique_ptr<TimeSource> source_;
    qint64 anchorMs_;
    qint64 anchorMono_;
};

namespace runclock {

// How far back an input event's time stamp may lie and still be trusted: a
// press waits in the queue while a picture or a whole buffer batch is
// decoded, but not this long. Kept short, so that a stamp of some other
// clock is seldom taken for one of ours.
constexpr qint64 kEventStampBoundMs = 60 * 1000;

// How long ago an input event happened, from the window system's time stamp
// `stamp` and the monotonic clock `nowMs`. X11 and Wayland stamp events with
// the monotonic clock's milliseconds in 32 bits (so they wrap); a stamp that
// lies in the future or further back than `boundMs` is on some other clock,
// and a stamp of 0 is none at all: then there is no age, and the press counts
// when it is handled.
std::optional<qint64> eventAge(qint64 nowMs, quint64 stamp, qint64 boundMs = kEventStampBoundMs);

} // namespace runclock
