// Whether a frame report can stand as a picture's onset, and the refresh period shown.
#pragma once
#include <QtGlobal>

#include <deque>
#include <optional>

// Whether a display system's report of a presented frame can stand as a
// picture's onset. Pure rules, shared by every method that gets reports.
namespace onsetrules {

// What a method learned about one frame, on the clock the display system
// uses (already converted to CLOCK_MONOTONIC microseconds where it could be).
struct FrameReport {
    qint64 requestUs = 0;               // monotonic µs when the presentation was requested
    qint64 presentedUs = 0;             // when the display system says the frame was shown
    qint64 receivedUs = 0;              // monotonic µs when the report arrived ("now")
    std::optional<quint64> targetFrame; // frame counter targeted, where known
    std::optional<quint64> frame;       // frame counter shown, where known
    std::optional<double> refreshMs;    // refresh period, where known
    bool monotonicClock = true;         // the stamp is on CLOCK_MONOTONIC
    bool discarded = false;             // the frame was never shown
};

enum class Verdict {
    Accepted,  // an onset
    Late,      // an onset, later than the bound after the request
    Discarded, // never shown: no onset
    Refused,   // impossible stamp (before the request, after now, other clock)
};

struct Judgement {
    Verdict verdict = Verdict::Refused;
    int framesMissed = 0;
};

// Late when the frame was shown more than `lateFrames` refresh periods after
// the request (with no known period, more than `lateFrames` x 16.7 ms).
Judgement judge(const FrameReport& report, int lateFrames = 2);

// A frame the display system reported: its counter and when it was shown
// (monotonic µs).
struct FrameStamp {
    quint64 frame = 0;
    qint64 shownUs = 0;
};

// The refresh period (ms) from recent frames in order: the median of the
// steps between them, counting only steps of `longStep` frames or more once
// there are any (a late stamp moves a step by its lateness divided by the
// frames the step spans). None with fewer than two frames.
std::optional<double> refreshMs(const std::deque<FrameStamp>& frames, quint64 longStep = 10);

// The refresh period from two kinds of report kept apart: frames that showed
// pictures, and notices of frames asked for alone. A busy virtual server can
// stamp a notice and a picture shown at the same frame tens of milliseconds
// apart, so a step from one kind to the other is no measure of the period.
// Of the two, the one spanning more frames is taken.
std::optional<double> refreshMs(const std::deque<FrameStamp>& presented, const std::deque<FrameStamp>& notified,
                                quint64 longStep = 10);

// The frames a display server reported, kept apart by kind: frames that
// showed pictures, and notices of frames asked for alone (the refresh period
// is never taken from a step between the two). From them come the refresh
// period and the frame a presentation requested now should be shown at, the
// one from which its frames missed are counted.
class FrameHistory {
public:
    // Recent frames of each kind that the refresh period is taken from.
    static constexpr size_t kSamples = 16;

    // A frame reported: shown at `shownUs` (monotonic), by a presentation
    // (`notice` false) or by a notice asked for alone. A frame not after the
    // last one of its kind is not kept for the period.
    void note(quint64 frame, qint64 shownUs, bool notice);
    // Any frame reported yet.
    bool any() const { return last_.has_value(); }
    std::optional<double> refreshMs() const { return onsetrules::refreshMs(presented_, notified_); }
    // The period over the longest span of frames kept of one kind, where it
    // spans at least `frames` frames: sure enough to count a span of time
    // in frames (a first period from two frames alone may be off by half).
    std::optional<double> spanRefreshMs(quint64 frames) const;
    // The frame after the latest reported, and one more for each whole
    // refresh period (60 Hz while none is known) since it was shown; none
    // before any report.
    std::optional<quint64> expectedFrame(qint64 requestUs) const;

    const std::deque<FrameStamp>& presented() const { return presented_; }
    const std::deque<FrameStamp>& notified() const { return notified_; }

private:
    std::deque<FrameStamp> presented_;
    std::deque<FrameStamp> notified_;
    std::optional<FrameStamp> last_;
};

// The refresh period of a display system that reports frames only for the
// commits asked about (Wayland's presentation feedback): measured from pairs
// of frames, a frame and the frame of a commit made as soon as its report
// came, which the compositor shows at its next repaint. Where the
// compositor counts frames the pair's count divides the step, and the
// period is the median of the recent counted steps; where it does not
// (weston's headless output) a commit that missed a repaint or came late to
// it only lengthens its step, so the period is the shortest recent step. The
// period the compositor announces may differ from it (a headless output
// announces 60 Hz and repaints at its own pace).
class FrameSteps {
public:
    static constexpr size_t kSamples = 16;

    // A frame shown at `firstUs` and the next commit's frame at `nextUs`
    // (monotonic), with their frame counters where the compositor has them.
    void note(qint64 firstUs, qint64 nextUs, std::optional<quint64> firstFrame = std::nullopt,
              std::optional<quint64> nextFrame = std::nullopt);
    // The steps kept.
    size_t size() const { return stepsUs_.size(); }
    // None before a step has been noted.
    std::optional<double> refreshMs() const;

private:
    std::deque<double> stepsUs_;
    std::deque<bool> counted_;
};

} // namespace onsetrules
