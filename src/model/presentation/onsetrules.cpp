// Rules for whether a display system's frame report can stand as a picture's onset.
#include "presentation/onsetrules.h"

#include <algorithm>
#include <vector>

#include <cmath>

namespace onsetrules {

// Decides whether one reported frame time can serve as an onset, and estimates the refresh period
// from frame counters and times. judge looks at a single report and keeps no state, while
// FrameHistory and FrameSteps collect a bounded window of recent frames through note and compute a
// period from it on request. FrameHistory passes its two queues to the free refreshMs, and
// expectedFrame uses that period to predict a counter. Frame times come in as microseconds and
// periods go out as milliseconds.
Judgement judge(const FrameReport& report, int lateFrames)
{
    Judgement j;
    if (report.discarded) {
        j.verdict = Verdict::Discarded;
        return j;
    }
    // Both bounds are inclusive: a stamp equal to the request or to the arrival time still passes.
    if (!report.monotonicClock || report.presentedUs < report.requestUs
        || report.presentedUs > report.receivedUs) {
        j.verdict = Verdict::Refused;
        return j;
    }
    // The counters are unsigned, so they are compared before subtracting. Target 100 shown at 103
    // gives 3 missed; a frame shown at or before its target leaves 0.
    if (report.targetFrame && report.frame && *report.frame > *report.targetFrame)
        j.framesMissed = int(*report.frame - *report.targetFrame);
    const double periodMs = report.refreshMs.value_or(1000.0 / 60.0);
    const double afterRequestMs = double(report.presentedUs - report.requestUs) / 1000.0;
    // Lateness rests on elapsed time, not on framesMissed. With two frames and no known period the
    // bound is 33.3 ms, and exactly the bound is still accepted.
    j.verdict = afterRequestMs > lateFrames * periodMs ? Verdict::Late : Verdict::Accepted;
    return j;
}

std::optional<double> refreshMs(const std::deque<FrameStamp>& frames, quint64 longStep)
{
    std::vector<double> steps, longSteps;
    for (size_t i = 1; i < frames.size(); ++i) {
        // A repeated or backward counter would make the unsigned span zero or huge, so that pair
        // is skipped.
        if (frames[i].frame <= frames[i - 1].frame)
            continue;
        const quint64 span = frames[i].frame - frames[i - 1].frame;
        const double step = double(frames[i].shownUs - frames[i - 1].shownUs) / double(span);
        (span >= longStep ? longSteps : steps).push_back(step);
    }
    // A single long step is enough to set all short ones aside. A stamp 5 ms late shifts a
    // one-frame step by 5 ms but a ten-frame step by only 0.5 ms.
    std::vector<double>& use = longSteps.empty() ? steps : longSteps;
    if (use.empty())
        return std::nullopt;
    std::nth_element(use.begin(), use.begin() + qsizetype(use.size() / 2), use.end());
    return use[use.size() / 2] / 1000.0;
}

std::optional<double> refreshMs(const std::deque<FrameStamp>& presented, const std::deque<FrameStamp>& notified,
                                quint64 longStep)
{
    const auto span = [](const std::deque<FrameStamp>& frames) -> quint64 {
        return frames.size() < 2 || frames.back().frame <= frames.front().frame
                   ? 0
                   : frames.back().frame - frames.front().frame;
    };
    const std::optional<double> fromPresented = refreshMs(presented, longStep);
    const std::optional<double> fromNotified = refreshMs(notified, longStep);
    if (!fromPresented || !fromNotified)
        return fromPresented ? fromPresented : fromNotified;
    // On equal spans the presented frames win.
    return span(presented) >= span(notified) ? fromPresented : fromNotified;
}

void FrameHistory::note(quint64 frame, qint64 shownUs, bool notice)
{
    std::deque<FrameStamp>& frames = notice ? notified_ : presented_;
    // Counter and time must both rise within a queue; spanRefreshMs relies on this when it
    // subtracts and divides without further checks.
    if (frames.empty() || (frame > frames.back().frame && shownUs > frames.back().shownUs)) {
        frames.push_back({frame, shownUs});
        if (frames.size() > kSamples)
            frames.pop_front();
    }
    // The latest frame is tracked across both kinds, apart from the queues. An equal counter
    // replaces the stamp, so the newest report of a frame counts.
    if (!last_ || frame >= last_->frame)
        last_ = FrameStamp{frame, shownUs};
}

std::optional<double> FrameHistory::spanRefreshMs(quint64 frames) const
{
    std::optional<double> best;
    quint64 longest = 0;
    for (const std::deque<FrameStamp>* kind : {&presented_, &notified_}) {
        if (kind->size() < 2)
            continue;
        const FrameStamp& first = kind->front();
        const FrameStamp& last = kind->back();
        const quint64 span = last.frame - first.frame;
        if (span >= frames && span > longest) {
            longest = span;
            best = double(last.shownUs - first.shownUs) / 1000.0 / double(span);
        }
    }
    return best;
}

std::optional<quint64> FrameHistory::expectedFrame(qint64 requestUs) const
{
    if (!last_)
        return std::nullopt;
    constexpr double kAssumedPeriodUs = 1'000'000.0 / 60.0;
    const std::optional<double> period = refreshMs();
    const double periodUs = period ? *period * 1000.0 : kAssumedPeriodUs;
    // A request stamped before the last shown time counts as zero elapsed, since a negative value
    // must not reach the unsigned cast below.
    const qint64 since = std::max<qint64>(0, requestUs - last_->shownUs);
    // With frame 500 last shown, a 16.667 ms period and a request 40 ms later, 2.4 periods
    // truncate to 2 and the result is 503.
    return last_->frame + quint64(double(since) / periodUs) + 1;
}

void FrameSteps::note(qint64 firstUs, qint64 nextUs, std::optional<quint64> firstFrame,
                      std::optional<quint64> nextFrame)
{
    if (nextUs <= firstUs)
        return;
    const bool counted = firstFrame && nextFrame;
    if (counted && *nextFrame <= *firstFrame)
        return;
    // Without both counters the pair is taken as one frame apart, so the whole step is stored.
    const quint64 frames = counted ? *nextFrame - *firstFrame : 1;
    stepsUs_.push_back(double(nextUs - firstUs) / double(frames));
    counted_.push_back(counted);
    // Both queues are trimmed together because refreshMs matches a step to its counted flag by
    // index.
    if (stepsUs_.size() > kSamples) {
        stepsUs_.pop_front();
        counted_.pop_front();
    }
}

std::optional<double> FrameSteps::refreshMs() const
{
    if (stepsUs_.empty())
        return std::nullopt;
    // Steps whose frames the compositor counted are each one frame: their
    // middle value.
    std::vector<double> counted;
    for (size_t i = 0; i < stepsUs_.size(); ++i)
        if (counted_[i])
            counted.push_back(stepsUs_[i]);
    if (!counted.empty()) {
        std::nth_element(counted.begin(), counted.begin() + qsizetype(counted.size() / 2), counted.end());
        return counted[counted.size() / 2] / 1000.0;
    }
    // Without counts, a commit that missed the next repaint, or came late to
    // it on a busy machine, only lengthens its step: the shortest is one
    // frame.
    return *std::min_element(stepsUs_.begin(), stepsUs_.end()) / 1000.0;
}

} // namespace onsetrules
