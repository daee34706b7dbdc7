// The results plot: a histogram of the reaction times and each record's time in order.
#pragma once
#include "results/runresults.h"

#include <QList>
#include <QSize>

class QPainter;
class QRectF;

// The results plot, drawn with QPainter only, so the window, a PNG and an
// SVG show the same picture: on the left a histogram of the reaction times,
// on the right each record in presentation order with its time; possible
// anticipations in red under a dashed threshold line, records whose picture
// was not shown as grey crosses on the axis.
namespace resultsplot {

// The size a saved plot has (device-independent pixels).
inline constexpr QSize kExportSize{960, 420};

// Bins of equal width, starting at a multiple of the width, which is 1, 2 or
// 5 times a power of ten; `counts` sum to the number of times.
struct Histogram {
    qint64 start = 0;
    qint64 width = 1;
    QList<int> counts;
};
Histogram histogram(const QList<qint64>& times, int maxBins = 20);

// One bar of the histogram: a bin, or the part of one on either side of the
// threshold, so that every time under the threshold is in a bar of its own
// (an anticipation) and no other time is.
struct Bar {
    qint64 from = 0; // the times from `from` up to but not including `to`
    qint64 to = 0;
    int count = 0;
    bool anticipation = false;
};
// The bars of `h` over the times it was made of, sorted ascending; in order.
QList<Bar> bars(const Histogram& h, const QList<qint64>& sortedTimes, int thresholdMs);

// The smallest of 1, 2, 5, 10, 20, 50, ... that is at least `value`.
qint64 niceStep(double value);

// Draws the plot into `area`.
void paint(QPainter& painter, const QRectF& area, const runresults::Results& results);

} // namespace resultsplot
