// The results window's exports: the plot as PNG or SVG, the table as CSV.
#pragma once
#include "results/runresults.h"

#include <QByteArray>
#include <QString>

// The results window's exports as bytes, so each is written whole or not at
// all (common/atomicfile).
namespace resultsexport {

enum class Kind { Png,
                  Svg,
                  Csv };

// The plot as a PNG picture of resultsplot::kExportSize at twice the pixels.
QByteArray plotPng(const runresults::Results& results);

// The plot as an SVG drawing; `title` goes into its title element.
QByteArray plotSvg(const runresults::Results& results, const QString& title);

// Writes the export of `kind` to `path`. Returns the status text:
// "Plot saved to <name>." / "Table saved to <name>." or
// "Error saving plot to <path>!" / "Error saving table to <path>!".
QString save(Kind kind, const QString& path, const runresults::Results& results, const QString& title);

// The file name extension of `kind`, with its point (".png").
QString extension(Kind kind);

} // namespace resultsexport
