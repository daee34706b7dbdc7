// Test helpers for weston: whether its tests can run, and its own presentation times.
#pragma once
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

// Why the tests on weston cannot run here (the script found no weston, or
// the build has no Wayland support), or empty when they can.
inline QString westonMissing()
{
    if (qEnvironmentVariableIsSet("FLICKMARROW_NO_WESTON"))
        return QStringLiteral("weston is not installed");
#ifndef FLICKMARROW_WAYLAND
    return QStringLiteral("built without the Wayland development files");
#else
    return {};
#endif
}

// weston's own presentation times: each repaint's "vblank_monotonic" in the
// timeline of its log (named by FLICKMARROW_WESTON_LOG), as µs. weston takes
// its presentation clock (CLOCK_MONOTONIC_RAW) to CLOCK_MONOTONIC for the
// timeline itself, so these are on the onsets' clock: an independent
// conversion to compare with.
inline std::vector<qint64> westonRepaintsUs()
{
    QFile log(qEnvironmentVariable("FLICKMARROW_WESTON_LOG"));
    std::vector<qint64> times;
    if (!log.open(QIODevice::ReadOnly))
        return times;
    static const QRegularExpression repaint(
        QStringLiteral(R"("N":"core_repaint_finished".*"vblank_monotonic":\[(\d+), *(\d+)\])"));
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QRegularExpressionMatch m = repaint.match(QString::fromUtf8(line));
        if (m.hasMatch())
            times.push_back(m.captured(1).toLongLong() * 1'000'000 + m.captured(2).toLongLong() / 1000);
    }
    return times;
}

// The step (µs) from weston's repaint within 1 ms of `us` to its next
// repaint, where weston has logged both.
inline std::optional<qint64> westonStepAfter(const std::vector<qint64>& repaints, qint64 us)
{
    for (size_t i = 0; i + 1 < repaints.size(); ++i)
        if (qAbs(repaints[i] - us) <= 1000)
            return repaints[i + 1] - repaints[i];
    return std::nullopt;
}

// weston's steps (µs, in order of length) after the repaints at `onsetsUs`,
// or none when one is not logged yet.
inline std::optional<std::vector<qint64>> westonStepsAfter(const std::vector<qint64>& onsetsUs)
{
    const std::vector<qint64> repaints = westonRepaintsUs();
    std::vector<qint64> steps;
    for (qint64 us : onsetsUs) {
        const std::optional<qint64> step = westonStepAfter(repaints, us);
        if (!step)
            return std::nullopt;
        steps.push_back(*step);
    }
    if (steps.empty())
        return std::nullopt;
    std::sort(steps.begin(), steps.end());
    return steps;
}

// The median of weston's steps after the repaints at `onsetsUs`, or none
// when one is not logged yet.
inline std::optional<double> westonMedianStepMs(const std::vector<qint64>& onsetsUs)
{
    const std::optional<std::vector<qint64>> steps = westonStepsAfter(onsetsUs);
    if (!steps)
        return std::nullopt;
    return double((*steps)[steps->size() / 2]) / 1000.0;
}
