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

// The smallest of 1, 2, 5, 10, 20, 50, ... that is at least `value`.
qint64 niceStep(double value);

// Draws the plot into `area`.
void paint(QPainter& painter, const QRectF& area, const runresults::Results& results);

} // namespace resultsplot
