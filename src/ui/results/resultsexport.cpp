// Saving the results window's plot as PNG or SVG and its table as CSV.
#include "results/resultsexport.h"

#include "common/atomicfile.h"
#include "results/resultsplot.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

namespace resultsexport {

// Renders a run's results into bytes in memory and then writes them to a file in one go. Both
// pictures use the same resultsplot::paint over the same logical rectangle, so they differ in
// format but not in layout. An empty byte array is the sign of failure that save relies on.
QByteArray plotPng(const runresults::Results& results)
{
    QImage image(resultsplot::kExportSize * 2, QImage::Format_RGB32);
    // Set before painting, so the painter works in logical units: at an export size of 100 by 50,
    // the image has 200 by 100 pixels but is still drawn as 100 by 50.
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        resultsplot::paint(painter, QRectF(QPointF(0, 0), QSizeF(resultsplot::kExportSize)), results);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QByteArray plotSvg(const runresults::Results& results, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(resultsplot::kExportSize);
    svg.setViewBox(QRect(QPoint(0, 0), resultsplot::kExportSize));
    svg.setTitle(title);
    svg.setDescription(QStringLiteral("Reaction times of a Flickmarrow run"));
    {
        // The inner block ends the painter before bytes is returned, since the generator completes
        // its output only when painting ends.
        QPainter painter;
        if (!painter.begin(&svg))
            return {};
        resultsplot::paint(painter, QRectF(QPointF(0, 0), QSizeF(resultsplot::kExportSize)), results);
    }
    return bytes;
}

QString extension(Kind kind)
{
    switch (kind) {
    case Kind::Png:
        return QStringLiteral(".png");
    case Kind::Svg:
        return QStringLiteral(".svg");
    case Kind::Csv:
        break;
    }
    return QStringLiteral(".csv");
}

QString save(Kind kind, const QString& path, const runresults::Results& results, const QString& title)
{
    const bool table = kind == Kind::Csv;
    QByteArray bytes;
    try {
        bytes = kind == Kind::Png ? plotPng(results) : kind == Kind::Svg ? plotSvg(results, title)
                                                                         : runresults::statsCsv(results);
    } catch (...) {
        // An exception is turned into the empty result, so it shares the error text below.
        bytes.clear();
    }
    // With no bytes the write is not tried, and a file already at the path stays untouched.
    if (bytes.isEmpty() || !atomicfile::write(path, bytes))
        return (table ? QStringLiteral("Error saving table to %1!") : QStringLiteral("Error saving plot to %1!"))
            .arg(QDir::toNativeSeparators(path));
    return (table ? QStringLiteral("Table saved to %1.") : QStringLiteral("Plot saved to %1."))
        .arg(QFileInfo(path).fileName());
}

} // namespace resultsexport
