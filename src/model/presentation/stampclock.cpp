// Converting a display system's frame stamps to CLOCK_MONOTONIC microseconds.
#include "presentation/stampclock.h"

namespace presentation {
namespace {
qint64 nanoseconds(const timespec& ts) { return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec; }
} // namespace

bool convertibleClock(clockid_t clock)
{
    return clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW || clock == CLOCK_BOOTTIME;
}

std::optional<qint64> toMonotonicUs(clockid_t clock, qint64 sec, qint64 nsec)
{
    if (!convertibleClock(clock))
        return std::nullopt;
    const qint64 stampNs = sec * 1'000'000'000 + nsec;
    if (clock == CLOCK_MONOTONIC)
        return stampNs / 1000;
    // The other clock read on both sides of one monotonic reading; of three
    // tries the tightest pair gives the offset (a preemption inside a try
    // widens only that try).
    qint64 offsetNs = 0;
    qint64 bestSpanNs = -1;
    for (int i = 0; i < 3; ++i) {
        timespec before{}, mono{}, after{};
        if (clock_gettime(clock, &before) != 0)
            return std::nullopt;
        clock_gettime(CLOCK_MONOTONIC, &mono);
        clock_gettime(clock, &after);
        const qint64 spanNs = nanoseconds(after) - nanoseconds(before);
        if (bestSpanNs < 0 || spanNs < bestSpanNs) {
            bestSpanNs = spanNs;
            offsetNs = nanoseconds(mono) - (nanoseconds(before) + spanNs / 2);
        }
    }
    return (stampNs + offsetNs) / 1000;
}

} // namespace presentation
