/*
 * Judges one frame's timing report. Discarded frames and impossible timestamps are settled first,
 * so that the lateness sum sees only a presentation between request and receipt.
 */
#include "presentation/onsetrules.h"

#include <cmath>

namespace onsetrules {

Judgement judge(const FrameReport& report, int lateFrames)
{
    Judgement j;
    if (report.discarded) {
        j.verdict = Verdict::Discarded;
        return j;
    }
    if (!report.monotonicClock || report.presentedUs < report.requestUs
        || report.presentedUs > report.receivedUs) {
        j.verdict = Verdict::Refused;
        return j;
    }
    if (report.targetFrame && report.frame && *report.frame > *report.targetFrame)
        j.framesMissed = int(*report.frame - *report.targetFrame);
    // Without a reported refresh, 60 Hz is assumed: with lateFrames 2 the limit is about 33.3 ms,
    // so 33 ms is accepted and 34 ms is late.
    const double periodMs = report.refreshMs.value_or(1000.0 / 60.0);
    const double afterRequestMs = double(report.presentedUs - report.requestUs) / 1000.0;
    j.verdict = afterRequestMs > lateFrames * periodMs ? Verdict::Late : Verdict::Accepted;
    return j;
}

} // namespace onsetrules
