// Test helpers for weston: whether its tests can run, and its own presentation times.
#pragma once
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>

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
