// Placing an input event's time stamp on the monotonic clock, whatever clock stamped it.
#pragma once
#include <QtGlobal>

#include <deque>
#include <optional>

// Places an input event's time stamp on the monotonic clock, whatever clock
// the window system stamps with.
//
// X servers stamp with the monotonic clock's milliseconds (32 bits, so they
// wrap): such a stamp is placed as it stands (runclock::eventAge). Some
// compositors stamp with the low 32 bits of the wall clock (weston uses
// CLOCK_REALTIME): for those the offset between the event clock and the
// monotonic clock is learned from the events themselves, as the smallest
// "arrival minus stamp" over recent events (the event handled soonest after
// it was made), and learned afresh when the event clock jumps. A stamp that
// cannot be placed (none, the first of a new clock, one after a jump) has no
// age: the event counts when it is handled, as before.
class InputStamps {
public:
    // How many recent events the offset is learned from.
    static constexpr int kWindow = 16;

    // How long ago (ms, 0 or more) the event stamped `stamp` and handled at
    // `arrivalMs` (monotonic milliseconds) was made; nothing when the stamp
    // cannot be placed. Every event handed in teaches the offset.
    std::optional<qint64> age(qint64 arrivalMs, quint64 stamp);

    // The moment the event was made, monotonic milliseconds: the arrival
    // less its age, or the arrival itself for a stamp that cannot be placed.
    qint64 moment(qint64 arrivalMs, quint64 stamp) { return arrivalMs - age(arrivalMs, stamp).value_or(0); }

    // Forgets what was learned (a new run may come from another seat).
    void clear();

private:
    // "Arrival minus stamp" of recent events, modulo the stamp's width.
    std::deque<quint64> delays_;
    std::optional<quint64> lastStamp_;
    bool wide_ = false;
};
