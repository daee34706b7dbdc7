// Placing an input event's time stamp on the monotonic clock, whatever clock stamped it.
#include "testrun/inputstamps.h"

#include "testrun/runclock.h"

#include <algorithm>

namespace {
constexpr quint64 kLow32 = 0xffffffffu;

bool isWide(quint64 stamp)
{
    return stamp > kLow32;
}

// `later` minus `earlier` in the stamps' width: 32-bit stamps wrap.
quint64 difference(quint64 later, quint64 earlier, bool wide)
{
    return wide ? later - earlier : quint64(quint32(later) - quint32(earlier));
}
} // namespace

void InputStamps::clear()
{
    delays_.clear();
    lastStamp_.reset();
}

std::optional<qint64> InputStamps::age(qint64 arrivalMs, quint64 stamp)
{
    if (stamp == 0)
        return std::nullopt;
    // A stamp on the monotonic clock itself needs no learning.
    if (const std::optional<qint64> direct = runclock::eventAge(arrivalMs, stamp)) {
        clear();
        return direct;
    }
    const bool wide = isWide(stamp);
    if (wide != wide_) {
        clear();
        wide_ = wide;
    }
    // A clock that ran backwards (its time was set back) makes every delay
    // learned so far too small to compare with.
    if (lastStamp_) {
        const quint64 step = difference(stamp, *lastStamp_, wide);
        const bool backwards = wide ? stamp < *lastStamp_ : step > (kLow32 >> 1);
        if (backwards)
            delays_.clear();
    }
    lastStamp_ = stamp;
    const quint64 delay = difference(quint64(arrivalMs), stamp, wide);
    if (!delays_.empty()) {
        const quint64 least = *std::min_element(delays_.cbegin(), delays_.cend());
        // Far longer than any wait in the queue: the clock jumped back by
        // more than events were apart. Learned afresh.
        if (delay > least && delay - least > quint64(runclock::kEventStampBoundMs))
            delays_.clear();
    }
    const bool learned = !delays_.empty();
    delays_.push_back(delay);
    while (delays_.size() > std::size_t(kWindow))
        delays_.pop_front();
    if (!learned)
        return std::nullopt;
    const quint64 least = *std::min_element(delays_.cbegin(), delays_.cend());
    return qint64(delay - least);
}
