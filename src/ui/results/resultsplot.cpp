// Drawing the results plot: a histogram of the reaction times and the times in order.
#include "results/resultsplot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace resultsplot {
namespace {

// Paints a Results as two charts and a legend, with a histogram of the times on the left and the
// records in order on the right. paint divides the area and calls the three painters, which share
// only the colours and the small drawing helpers. The histogram's data comes from histogram, which
// sorts times into bins, and bars, which cuts the bin the threshold falls in; both work without a
// painter. Axis steps and bin widths come from niceStep.
const QColor kPoint(31, 92, 160);
const QColor kAnticipation(200, 30, 30);
const QColor kNotShown(130, 130, 130);
const QColor kBar(120, 160, 205);
const QColor kAxis(60, 60, 60);

// Value axis from 0 to a tick above `top`, in steps of niceStep.
struct Scale {
    // Distance between two ticks, at least 1, so the loops that draw the ticks come to an end.
    qint64 step = 1;
    // A multiple of step, so the last tick falls on the end of the axis.
    qint64 top = 1;
};

// For 730 and five ticks, niceStep(146) gives a step of 200 and the axis ends at 800. A value that
// is itself a multiple of the step becomes the end: 800 also gives 800. Zero still gives an axis
// from 0 to 1.
Scale scaleFor(qint64 top, int ticks = 5)
{
    Scale s;
    s.step = niceStep(double(std::max<qint64>(top, 1)) / ticks);
    // Rounds up in whole numbers: (730 + 199) / 200 is 4, times 200 is 800. At least one step is
    // kept, so y never divides by zero.
    s.top = std::max<qint64>((top + s.step - 1) / s.step, 1) * s.step;
    return s;
}

void drawTitle(QPainter& p, const QRectF& area, const QString& text)
{
    QFont bold = p.font();
    bold.setBold(true);
    p.save();
    p.setFont(bold);
    p.setPen(kAxis);
    // The height is measured with the bold font, not with the painter's current one.
    p.drawText(QRectF(area.left(), area.top(), area.width(), QFontMetricsF(bold).height()), Qt::AlignHCenter, text);
    p.restore();
}

void drawCross(QPainter& p, QPointF at, double r)
{
    p.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
    p.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
}

// The name of a value axis, along it at the left of `area`.
void drawAxisName(QPainter& p, const QRectF& area, const QRectF& plot, const QString& text)
{
    const QFontMetricsF fm(p.font());
    p.save();
    // The origin moves to the left edge at the plot's mid-height before the turn; after it, x runs
    // upwards, so a box from minus half to plus half the plot's height centres the name on the
    // axis.
    p.translate(area.left(), plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, text);
    p.restore();
}

// A text centred under `at` as far as `area` allows, as wide as it needs:
// `area` begins right of the value axis's numbers.
void drawTickText(QPainter& p, const QRectF& area, double at, double top, const QString& text)
{
    const QFontMetricsF fm(p.font());
    const double width = fm.horizontalAdvance(text) + 4;
    // Shifts the text inwards at either end of the area. The inner max keeps the upper bound from
    // falling below the lower one, which clamp requires, when the text is wider than the area; it
    // then starts at the left edge.
    const double left = std::clamp(at - width / 2, area.left(), std::max(area.left(), area.right() - width));
    p.drawText(QRectF(left, top, width, fm.height()), Qt::AlignHCenter | Qt::AlignTop, text);
}

// Room for the value axis's numbers and its name left of the plot.
double valueAxisRoom(const QFontMetricsF& fm, qint64 widest)
{
    // One line height for the turned name, then the widest number, with gaps for the tick marks
    // and the spacing around them.
    return fm.height() + 4 + fm.horizontalAdvance(QString::number(widest)) + 10;
}

// Draws the axes first, then the bars, the ticks and edge labels, and the threshold line over the
// bars.
void paintHistogram(QPainter& p, const QRectF& area, const runresults::Results& results)
{
    const QFontMetricsF fm(p.font());
    drawTitle(p, area, QStringLiteral("Reaction times (ms)"));
    const QList<qint64>& times = results.allSorted;
    const Histogram h = histogram(times);
    // An empty list has no bins and so no largest count; 1 gives the empty chart a usable axis.
    const int most = times.isEmpty() ? 1 : *std::max_element(h.counts.begin(), h.counts.end());
    // Asking for no more ticks than the highest count keeps small charts on whole steps: a highest
    // count of 3 gives ticks 0 to 3, one of 12 gives steps of 5 up to 15.
    const Scale counts = scaleFor(most, std::min(most, 5));
    // The top margin holds the title, the bottom one the edge labels and the axis name under them.
    const QRectF plot = area.adjusted(valueAxisRoom(fm, counts.top), fm.height() * 1.6, -8, -fm.height() * 2.4);
    p.setPen(kAxis);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    if (times.isEmpty()) {
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("No responses"));
        // Leaves before the range and the bin width are used as divisors; both would be zero
        // without bins.
        return;
    }
    const qint64 from = h.start;
    const qint64 to = h.start + h.width * h.counts.size();
    // The threshold shows when it lies inside the bins' range.
    const auto x = [&](double ms) { return plot.left() + (ms - double(from)) / double(to - from) * plot.width(); };
    const auto y = [&](double n) { return plot.bottom() - n / double(counts.top) * plot.height(); };
    // A bin split by the threshold gives its part under it at least a
    // visible width, so that no anticipation disappears into a hair line.
    const double binWidth = plot.width() / double(h.counts.size());
    // Three pixels, but no more than half a bin, so the widened part leaves room for the rest of
    // its bin.
    const double least = std::min(3.0, binWidth / 2);
    const qint64 threshold = results.thresholdMs;
    // True only when the threshold falls inside a bin. On an edge, no bin is split and no bar
    // needs widening.
    const bool cut = threshold > from && threshold < to && (threshold - from) % h.width != 0;
    double splitAt = 0;
    for (const Bar& bar : bars(h, times, results.thresholdMs)) {
        double left = x(double(bar.from));
        double right = x(double(bar.to));
        if (cut && bar.to == threshold) {
            // In a bin from 100 to 150 drawn 20 pixels wide, a threshold of 104 gives a part of
            // 1.6 pixels, widened to 3. The rest of the bin then begins at splitAt, so the two
            // bars do not overlap.
            right = std::max(right, left + least);
            splitAt = right;
        } else if (cut && bar.from == threshold) {
            left = splitAt;
        }
        // Skipped only after splitAt is set, because the right part of a split bin needs it even
        // when the left part is empty.
        if (!bar.count)
            continue;
        // Half a pixel off either side leaves a thin gap between neighbouring bars.
        p.fillRect(QRectF(QPointF(left, y(bar.count)), QPointF(right, plot.bottom())).adjusted(0.5, 0, -0.5, 0),
                   bar.anticipation ? kAnticipation : kBar);
    }
    p.setPen(kAxis);
    for (qint64 n = 0; n <= counts.top; n += counts.step) {
        p.drawLine(QPointF(plot.left() - 4, y(double(n))), QPointF(plot.left(), y(double(n))));
        p.drawText(QRectF(area.left(), y(double(n)) - fm.height() / 2, plot.left() - area.left() - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(n));
    }
    drawAxisName(p, area, plot, QStringLiteral("responses"));
    // Edge labels, as many as fit.
    const int labelEvery = std::max<int>(1, int(std::ceil(fm.horizontalAdvance(QString::number(to)) * 1.6 / binWidth)));
    // Runs up to and including the number of bins, since n bins have n + 1 edges. With labels 24
    // pixels wide and bins of 15, 24 * 1.6 / 15 rounds up to 3 and every third edge is labelled.
    for (qsizetype i = 0; i <= h.counts.size(); i += labelEvery) {
        const double at = x(double(from + h.width * i));
        p.drawLine(QPointF(at, plot.bottom()), QPointF(at, plot.bottom() + 4));
        // The area is narrowed to begin just left of the axis, so the first label cannot slide
        // under the numbers of the value axis.
        drawTickText(p, area.adjusted(plot.left() - area.left() - 2, 0, 0, 0), at, plot.bottom() + 4, QString::number(from + h.width * i));
    }
    // The line stands at the true threshold, even where the bar beside it was widened.
    if (results.thresholdMs > from && results.thresholdMs < to) {
        p.save();
        p.setPen(QPen(kAnticipation, 1.5, Qt::DashLine));
        p.drawLine(QPointF(x(results.thresholdMs), plot.top()), QPointF(x(results.thresholdMs), plot.bottom()));
        p.restore();
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + fm.height() * 1.3, plot.width(), fm.height()), Qt::AlignHCenter,
               QStringLiteral("reaction_ms (%1 responses)").arg(times.size()));
}

// Each record has a slot of equal width in the order of points, whether or not it has a time, so
// gaps show where no response came.
void paintSequence(QPainter& p, const QRectF& area, const runresults::Results& results)
{
    const QFontMetricsF fm(p.font());
    drawTitle(p, area, QStringLiteral("Responses in presentation order"));
    // Starting from the threshold keeps its line inside the plot even when all times are shorter
    // or there are none.
    qint64 longest = results.thresholdMs;
    for (const runresults::Point& point : results.points)
        if (point.ms)
            longest = std::max(longest, *point.ms);
    const Scale ms = scaleFor(longest);
    const QRectF plot = area.adjusted(valueAxisRoom(fm, ms.top), fm.height() * 1.6, -8, -fm.height() * 2.4);
    p.setPen(kAxis);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    const qsizetype count = results.points.size();
    // The half puts a mark in the middle of its slot: with 10 records over 500 pixels, the first
    // lies 25 pixels from the axis. The max guards the division when there are no records.
    const auto x = [&](qsizetype i) { return plot.left() + (double(i) + 0.5) / double(std::max<qsizetype>(count, 1)) * plot.width(); };
    const auto y = [&](double v) { return plot.bottom() - v / double(ms.top) * plot.height(); };
    for (qint64 v = 0; v <= ms.top; v += ms.step) {
        p.drawLine(QPointF(plot.left() - 4, y(double(v))), QPointF(plot.left(), y(double(v))));
        p.drawText(QRectF(area.left(), y(double(v)) - fm.height() / 2, plot.left() - area.left() - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    drawAxisName(p, area, plot, QStringLiteral("reaction time (ms)"));
    if (count == 0) {
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("No records"));
        // The value axis is already drawn at this point; what follows divides by the number of
        // records.
        return;
    }
    const qint64 orderStep = niceStep(double(count) / 10.0);
    for (qsizetype i = 0; i < count; ++i) {
        // Labels the first record and then multiples of the step: 250 records give niceStep(25) =
        // 50 and the labels 1, 50, 100, 150, 200 and 250.
        if ((i + 1) % orderStep && i)
            continue;
        p.drawLine(QPointF(x(i), plot.bottom()), QPointF(x(i), plot.bottom() + 4));
        drawTickText(p, area.adjusted(plot.left() - area.left() - 2, 0, 0, 0), x(i), plot.bottom() + 4, QString::number(i + 1));
    }
    // The runs of a merged table one after another, each marked.
    bool byRun = false;
    // Finds stretches of equal run numbers from first up to i. The extra turn at i == count closes
    // the last stretch, and the test of i comes first so that points is not read past its end.
    for (qsizetype i = 0, first = 0; i <= count; ++i) {
        if (i < count && results.points[i].run == results.points[first].run)
            continue;
        const double left = plot.left() + double(first) / double(count) * plot.width();
        const double right = plot.left() + double(i) / double(count) * plot.width();
        // With a single run the only stretch begins at 0 and ends at count, so no caption is
        // drawn. If i stops earlier, another run follows, and the first stretch is captioned too.
        byRun = byRun || i < count || first > 0;
        if (byRun) {
            if (first > 0) {
                p.save();
                p.setPen(QPen(kNotShown, 1, Qt::DotLine));
                p.drawLine(QPointF(left, plot.top()), QPointF(left, plot.bottom()));
                p.restore();
            }
            const QString name = QStringLiteral("run %1").arg(results.points[first].run + 1);
            // A caption wider than its stretch is left out, while the dotted line between the runs
            // stays.
            if (fm.horizontalAdvance(name) + 6 <= right - left)
                p.drawText(QRectF(left, plot.top() + 2, right - left, fm.height()), Qt::AlignHCenter | Qt::AlignTop, name);
        }
        first = i;
    }
    p.save();
    p.setPen(QPen(kAnticipation, 1.5, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), y(results.thresholdMs)), QPointF(plot.right(), y(results.thresholdMs)));
    p.restore();
    p.drawText(QRectF(plot.left(), plot.bottom() + fm.height() * 1.3, plot.width(), fm.height()), Qt::AlignHCenter,
               byRun ? QStringLiteral("presentation order, run by run") : QStringLiteral("presentation order"));

    // A third of the slot's width, held between 2 and 4 pixels: 50 records over 500 pixels give
    // about 3.3, and 20 records give 4.
    const double r = std::clamp(plot.width() / double(count) / 3.0, 2.0, 4.0);
    // Where many records crowd together, each mark is drawn once per cell
    // of the mark's radius (half its width, so the marks still cover every
    // place a record lies): a log of a million records draws no more marks
    // than the plot has such cells.
    const bool crowded = double(count) > plot.width();
    const int columns = int(plot.width() / r) + 2;
    const int rows = int(plot.height() / r) + 2;
    // Three flags per cell, one for each kind of mark. When records outnumber pixels the radius is
    // 2, so a plot of 500 by 200 has 252 * 102 cells and 77112 flags, however long the log is.
    // Without crowding nothing is reserved.
    std::vector<bool> drawn(crowded ? size_t(columns) * size_t(rows) * 3 : 0);
    const auto firstAt = [&](QPointF at, int kind) {
        if (!crowded)
            return true;
        // Clamped so that a mark on or beyond the plot's edge still falls into an existing cell.
        const int col = std::clamp(int((at.x() - plot.left()) / r), 0, columns - 1);
        const int row = std::clamp(int((at.y() - plot.top()) / r), 0, rows - 1);
        // Counting the kinds apart means that a press cannot hide an anticipation or a cross that
        // falls into the same cell.
        const size_t cell = (size_t(row) * size_t(columns) + size_t(col)) * 3 + size_t(kind);
        if (drawn[cell])
            return false;
        drawn[cell] = true;
        return true;
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < count; ++i) {
        const runresults::Point& point = results.points[i];
        if (!point.shown) {
            // A record that was not shown has no time, so its cross stands just above the order
            // axis. One that was shown but has no time gets no mark.
            const QPointF at(x(i), plot.bottom() - r - 2);
            if (!firstAt(at, 2))
                continue;
            p.setPen(QPen(kNotShown, 1.5));
            drawCross(p, at, r);
        } else if (point.ms) {
            // Uses the results' own test, so the colour follows the threshold last set.
            const bool anticipation = results.anticipation(point);
            const QPointF at(x(i), y(double(*point.ms)));
            if (!firstAt(at, anticipation ? 1 : 0))
                continue;
            const QColor color = anticipation ? kAnticipation : kPoint;
            p.setPen(color);
            p.setBrush(color);
            p.drawEllipse(at, r, r);
        }
    }
    p.restore();
}

// The entries follow one another on one line, each starting where the text of the one before
// ended.
void paintLegend(QPainter& p, const QRectF& area, const runresults::Results& results)
{
    const QFontMetricsF fm(p.font());
    const double r = 4;
    double left = area.left() + 8;
    const double mid = area.center().y();
    // Draws the sign and its text, then moves left on for the next entry; the order of the calls
    // is the order on screen.
    auto entry = [&](const QColor& color, bool cross, const QString& text) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        if (cross) {
            p.setPen(QPen(color, 1.5));
            drawCross(p, QPointF(left + r, mid), r);
        } else {
            p.setPen(color);
            p.fillRect(QRectF(left, mid - r, 2 * r, 2 * r), color);
        }
        p.restore();
        p.setPen(kAxis);
        left += 2 * r + 6;
        p.drawText(QRectF(left, mid - fm.height() / 2, fm.horizontalAdvance(text) + 2, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
        left += fm.horizontalAdvance(text) + 20;
    };
    entry(kPoint, false, QStringLiteral("press"));
    entry(kAnticipation, false, QStringLiteral("under %1 ms: possible anticipation (%2)").arg(results.thresholdMs).arg(results.anticipations));
    entry(kNotShown, true, QStringLiteral("not shown (%1)").arg(results.notShown));
}

} // namespace

// Returns the smallest of 1, 2, 5, 10, 20, 50 and so on that is not below value: 37 gives 50, and
// 50 stays 50. Anything up to 1, zero included, gives 1, so callers can divide by the result.
qint64 niceStep(double value)
{
    qint64 step = 1;
    for (;;) {
        for (const qint64 factor : {1, 2, 5})
            if (double(step * factor) >= value)
                return step * factor;
        // Stops before the next multiplications could overflow; up to this limit, step * 10 * 5
        // still fits in 64 bits.
        if (step > std::numeric_limits<qint64>::max() / 100)
            return step * 10;
        step *= 10;
    }
}

// The times need not be sorted here. For 100 times from 212 to 655 and a maxBins of at least 12,
// 10 + 2 = 12 bins are aimed at; 444 / 12 = 37 gives a width of 50, a start of 200 and 10 bins. No
// times give no bins, which callers must check.
Histogram histogram(const QList<qint64>& times, int maxBins)
{
    Histogram h;
    if (times.isEmpty())
        return h;
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    // Roughly the square root of the count, as many as the range needs.
    const int bins = std::clamp(int(std::ceil(std::sqrt(double(times.size())))) + 2, 5, std::max(5, maxBins));
    // The 1 counts both ends of the range, so equal times still give a positive range and a width
    // of at least 1.
    h.width = niceStep(double(*high - *low + 1) / bins);
    // Rounds down to a multiple of the width, so the edges fall on round numbers: 212 / 50 * 50 is
    // 200.
    h.start = *low / h.width * h.width;
    // Counts up to the bin that holds the longest time: (655 - 200) / 50 + 1 = 10, which puts 655
    // into the last bin, index 9.
    const qint64 count = (*high - h.start) / h.width + 1;
    h.counts.fill(0, count);
    for (const qint64 t : times)
        ++h.counts[(t - h.start) / h.width];
    return h;
}

// One bar per bin, except that a bin with the threshold strictly inside becomes two, so the bars
// come in order without gaps. sortedTimes must be sorted and be the times h was made from;
// otherwise the two parts do not add up to the bin's count.
QList<Bar> bars(const Histogram& h, const QList<qint64>& sortedTimes, int thresholdMs)
{
    // Number of times shorter than ms, found by binary search; a time equal to ms is not counted.
    const auto under = [&](qint64 ms) {
        return std::lower_bound(sortedTimes.begin(), sortedTimes.end(), ms) - sortedTimes.begin();
    };
    QList<Bar> list;
    // One more than the bins, as at most one bin can be split.
    list.reserve(h.counts.size() + 1);
    for (qsizetype i = 0; i < h.counts.size(); ++i) {
        const qint64 from = h.start + h.width * i;
        const qint64 to = from + h.width;
        if (thresholdMs > from && thresholdMs < to) {
            // In a bin from 100 to 150 with the times 110, 119, 120 and 140, a threshold of 120
            // puts two below and leaves two; 120 itself is not under it.
            const int below = int(under(thresholdMs) - under(from));
            list << Bar{from, thresholdMs, below, true} << Bar{thresholdMs, to, h.counts[i] - below, false};
        } else {
            // A bin that ends exactly at the threshold holds only shorter times, as its upper edge
            // belongs to the next bin.
            list << Bar{from, to, h.counts[i], to <= thresholdMs};
        }
    }
    return list;
}

// Sizes follow the painter's font and the given area, not a widget, so the same drawing works on
// any paint device. The painter's state is restored at the end.
void paint(QPainter& painter, const QRectF& area, const runresults::Results& results)
{
    painter.save();
    painter.fillRect(area, Qt::white);
    const double legend = QFontMetricsF(painter.font()).height() * 1.8;
    const QRectF charts = area.adjusted(0, 6, 0, -legend);
    // The histogram takes 40 percent of the width: at 640 pixels it ends at 256, and the other
    // chart begins 12 pixels further on, at 268.
    const double split = charts.left() + charts.width() * 0.4;
    paintHistogram(painter, QRectF(charts.topLeft(), QPointF(split, charts.bottom())), results);
    paintSequence(painter, QRectF(QPointF(split + 12, charts.top()), charts.bottomRight()), results);
    paintLegend(painter, QRectF(area.left(), charts.bottom(), area.width(), legend), results);
    painter.restore();
}

} // namespace resultsplot
