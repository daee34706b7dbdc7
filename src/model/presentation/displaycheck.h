// The display timing check's figures: frame intervals, refresh period, its CSV and text.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The display timing check's figures: from the onsets of a series of
// presented frames, the frame intervals, the refresh period they show and
// the frames missed. Pure functions; the check's window (displaycheckwindow.h)
// gathers the onsets.
namespace displaycheck {

// One presented frame of the check.
struct Sample {
    qint64 onsetUs = 0;           // monotonic µs
    std::optional<quint64> frame; // the display's frame counter, where it has one
    int framesMissed = 0;
    // The refresh period the display system announced with the frame, where
    // it announces one (a Wayland compositor does).
    std::optional<double> announcedRefreshMs;
};

struct Summary {
    int presented = 0;
    int notPresented = 0;
    // Between consecutive presented frames, ms.
    QList<double> intervalsMs;
    // The refresh period: each interval divided by the frames it spans
    // where the frame counter is known, the interval itself elsewhere.
    std::optional<double> refreshMeanMs;
    std::optional<double> refreshSdMs; // sample SD; needs two intervals
    // The period the display system announced (the median of the frames'
    // announcements), beside the measured one: they differ where the
    // display does not keep to its nominal rate.
    std::optional<double> announcedRefreshMs;
    int framesMissed = 0;
};

Summary summarize(const QList<Sample>& samples, int notPresented);

// What the check was run with.
struct Setting {
    QDateTime start;
    QString method;                 // "present", "wayland", "paint"
    std::optional<bool> compositor; // empty: cannot be told
};

QString yesNo(std::optional<bool> value); // "yes", "no", "unknown"

// The figures as CSV (one line per presented frame, the check's figures
// repeated on each so that every line stands alone), comma-separated,
// CR LF, numbers bare.
QByteArray csv(const Setting& setting, const Summary& summary, const QList<Sample>& samples);

// The file's name in the results folder.
QString fileName(const QDateTime& start);

// The figures as the check's window shows them.
QString text(const Setting& setting, const Summary& summary);

} // namespace displaycheck
