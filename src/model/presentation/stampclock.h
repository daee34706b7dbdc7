// Frame stamps from a display system's clock placed on CLOCK_MONOTONIC, the run's clock.
#pragma once
#include <QtGlobal>

#include <ctime>
#include <optional>

// Display systems stamp presented frames on a clock of their choosing (weston
// uses CLOCK_MONOTONIC_RAW); onsets are kept on CLOCK_MONOTONIC, the clock of
// the run and of X11 input stamps.
namespace presentation {

// The clocks whose stamps are converted: the steady ones, which differ from
// CLOCK_MONOTONIC by an offset that changes slowly (RAW drifts by the NTP
// slew, well under a microsecond a minute; BOOTTIME jumps only on suspend).
// The wall clocks are refused: a step of the wall time between the frame and
// its report would move the onset by the step.
bool convertibleClock(clockid_t clock);

// A stamp on `clock` as microseconds of CLOCK_MONOTONIC, by the offset
// between the two clocks sampled now; nothing for a clock that is not
// converted or cannot be read.
std::optional<qint64> toMonotonicUs(clockid_t clock, qint64 sec, qint64 nsec);

} // namespace presentation
