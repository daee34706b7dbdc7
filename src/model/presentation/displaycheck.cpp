// The display timing check's figures: frame intervals, refresh period, its CSV and text.
#include "presentation/displaycheck.h"

#include "common/logtime.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace displaycheck {

namespace {
// Turns a series of presented frames into interval and refresh figures and renders them as CSV or
// plain text. A caller runs summarize first, then passes its result to csv together with the same
// samples in the same order, because csv matches rows to intervals by position. A figure that
// could not be derived stays an empty optional, which becomes an empty CSV field or the word
// "unknown" in the text. Nothing is kept between calls.
QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 3);
}
QByteArray number(std::optional<double> value)
{
    return value ? number(*value) : QByteArray();
}
} // namespace

Summary summarize(const QList<Sample>& samples, int notPresented)
{
    Summary s;
    s.presented = int(samples.size());
    s.notPresented = notPresented;
    QList<double> periods;
    std::vector<double> announced;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        s.framesMissed += samples[i].framesMissed;
        if (samples[i].announcedRefreshMs)
            announced.push_back(*samples[i].announcedRefreshMs);
        // The first sample has no predecessor, so n samples give n - 1 intervals and intervalsMs[i
        // - 1] is the one that ends at sample i.
        if (i == 0)
            continue;
        const Sample& a = samples[i - 1];
        const Sample& b = samples[i];
        const double interval = double(b.onsetUs - a.onsetUs) / 1000.0;
        s.intervalsMs << interval;
        if (a.frame && b.frame) {
            // Onsets 33.4 ms apart with counters 100 and 102 give a period of 16.7 ms. A counter
            // that did not advance adds no period, which keeps the unsigned difference from being
            // zero or wrapping, but its interval is still listed.
            if (*b.frame > *a.frame)
                periods << interval / double(*b.frame - *a.frame);
        } else {
            periods << interval;
        }
    }
    if (!announced.empty()) {
        // Only the middle element has to be in place, so a full sort is not needed. With an even
        // count this takes the upper of the two middle values: of four, the third smallest.
        std::nth_element(announced.begin(), announced.begin() + qsizetype(announced.size() / 2), announced.end());
        s.announcedRefreshMs = announced[announced.size() / 2];
    }
    if (!periods.isEmpty()) {
        double sum = 0;
        for (double p : periods)
            sum += p;
        const double mean = sum / double(periods.size());
        s.refreshMeanMs = mean;
        // The sample SD divides by n - 1, so a single period leaves it empty instead of dividing
        // by zero.
        if (periods.size() > 1) {
            double squares = 0;
            for (double p : periods)
                squares += (p - mean) * (p - mean);
            s.refreshSdMs = std::sqrt(squares / double(periods.size() - 1));
        }
    }
    return s;
}

QString yesNo(std::optional<bool> value)
{
    if (!value)
        return QStringLiteral("unknown");
    return *value ? QStringLiteral("yes") : QStringLiteral("no");
}

QByteArray csv(const Setting& setting, const Summary& summary, const QList<Sample>& samples)
{
    QByteArray out = "check_start,method,compositor,refresh_mean_ms,refresh_sd_ms,frames_missed,not_presented,"
                     "sample,onset_us,interval_ms,frame,sample_frames_missed,refresh_announced_ms\r\n";
    // check_start in run_start's form, so the two sort and join as one.
    const QByteArray common = logtime::isoTime(setting.start).toUtf8() + ',' + setting.method.toUtf8() + ','
                              + yesNo(setting.compositor).toUtf8() + ',' + number(summary.refreshMeanMs) + ','
                              + number(summary.refreshSdMs) + ',' + QByteArray::number(summary.framesMissed) + ','
                              + QByteArray::number(summary.notPresented) + ',';
    // Onsets are written relative to the first one, so the first row reads 0. Without samples the
    // loop adds no rows and the header line is returned alone.
    const qint64 first = samples.isEmpty() ? 0 : samples.first().onsetUs;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        out += common + QByteArray::number(i + 1) + ',' + QByteArray::number(s.onsetUs - first) + ','
               + (i > 0 ? number(summary.intervalsMs.value(i - 1)) : QByteArray()) + ','
               + (s.frame ? QByteArray::number(*s.frame) : QByteArray()) + ',' + QByteArray::number(s.framesMissed)
               + ',' + number(summary.announcedRefreshMs) + "\r\n";
    }
    return out;
}

QString fileName(const QDateTime& start)
{
    return QStringLiteral("display-timing-%1.csv").arg(start.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QString text(const Setting& setting, const Summary& summary)
{
    QString refresh = QStringLiteral("unknown");
    if (summary.refreshMeanMs) {
        refresh = QStringLiteral("%1 ms").arg(*summary.refreshMeanMs, 0, 'f', 3);
        if (summary.refreshSdMs)
            refresh += QStringLiteral(" (SD %1 ms)").arg(*summary.refreshSdMs, 0, 'f', 3);
    }
    // This is added even when no period was measured, giving for example "unknown, announced
    // 16.667 ms".
    if (summary.announcedRefreshMs)
        refresh += QStringLiteral(", announced %1 ms").arg(*summary.announcedRefreshMs, 0, 'f', 3);
    return QStringLiteral("Method: %1\nRefresh period: %2\nFrames presented: %3\nFrames missed: %4\n"
                          "Frames not presented: %5\nCompositor running: %6")
        .arg(setting.method, refresh)
        .arg(summary.presented)
        .arg(summary.framesMissed)
        .arg(summary.notPresented)
        .arg(yesNo(setting.compositor));
}

} // namespace displaycheck
