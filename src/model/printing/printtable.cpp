// Laying out the printed list as a ruled table across pages, with page numbers.
#include "printing/printtable.h"

#include "printing/printcanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
// Layout in device pixels; at 600 dpi 100 pixels are a sixth of an inch.
constexpr int kTitleX = 100;
constexpr int kTitleY = 100;
constexpr int kTableLeft = 100;
constexpr int kTableTop = 300;     // first row on page 1, and the top of every later page
constexpr int kBreakMargin = 300;  // a row starting below PageHeight - this goes to the next page
constexpr int kFooterMargin = 150; // page number at PageHeight - this
constexpr int kSideMargins = 200;  // PageWidth - this is the table's room
constexpr int kColumnPadding = 50; // added to a column's widest text
constexpr int kTextOffset = 10;    // text inset from a cell's top left corner
constexpr int kRowPadding = 20;    // added to the text height

int toInt(qint64 value)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw PrintError("position out of range");
    return int(value);
}

int floorToInt(double value)
{
    const double down = std::floor(value);
    if (!(down >= std::numeric_limits<int>::min() && down <= std::numeric_limits<int>::max()))
        throw PrintError("position out of range");
    return int(down);
}
} // namespace

void PrintTable(PrintCanvas& canvas, const PrintedList& list)
{
    constexpr int cols = PrintedList::ColCount;

    canvas.setTitle(list.title);
    canvas.BeginDoc();
    canvas.setPenColor(Qt::black);

    // Every row is measured in the style it prints in: the records regular
    // (the trailing row counts too; it is empty), the header row bold, so
    // no header runs past its cell's border.
    std::array<qint64, cols> widest{};
    for (int r = 1; r < list.rowCount; ++r)
        for (int c = 0; c < cols; ++c)
            widest[size_t(c)] = std::max<qint64>(widest[size_t(c)], canvas.TextWidth(list.cell(c, r)));
    if (list.rowCount > 0) {
        canvas.setFontStyle({true, false});
        for (int c = 0; c < cols; ++c)
            widest[size_t(c)] = std::max<qint64>(widest[size_t(c)], canvas.TextWidth(list.cell(c, 0)));
    }
    qint64 naturalWidth = 0;
    qint64 screenWidth = 0;
    for (int c = 0; c < cols; ++c) {
        naturalWidth += widest[size_t(c)] + kColumnPadding;
        screenWidth += list.colWidths[size_t(c)];
    }
    const int pageWidth = canvas.PageWidth();
    const int pageHeight = canvas.PageHeight();
    const qint64 room = qint64(pageWidth) - kSideMargins;
    const bool natural = naturalWidth <= room;
    const double screenDivisor = double(std::max<qint64>(std::llabs(screenWidth), 1));

    canvas.setFontStyle({true, true});
    canvas.TextOut(kTitleX, kTitleY, list.title);

    qint64 y = kTableTop;
    int page = 0;
    const qint64 breakLine = qint64(pageHeight) - kBreakMargin;
    const auto footer = [&] {
        const QString text = QStringLiteral("- ") + QString::number(page) + QStringLiteral(" -");
        canvas.TextOut(floorToInt(pageWidth / 2.0 - canvas.TextWidth(text) / 2.0),
                       toInt(qint64(pageHeight) - kFooterMargin), text);
    };

    for (int r = 0; r <= list.rowCount - 2; ++r) {
        qint64 x = kTableLeft;
        if (y > breakLine) {
            // Page 1 is numbered only once a second page begins.
            if (page == 0) {
                page = 1;
                footer();
            }
            canvas.NewPage();
            ++page;
            footer();
            if (breakLine == 0)
                throw PrintError("page too short for the table");
            y = std::max<qint64>(y % breakLine, kTableTop);
        }
        const qint64 bottom = y + canvas.TextHeight(list.cell(0, r)) + kRowPadding;
        canvas.setFontStyle({r == 0, false});
        for (int c = 0; c < cols; ++c) {
            const QString text = list.cell(c, r);
            qint64 right;
            if (natural) {
                right = x + widest[size_t(c)] + kColumnPadding;
                canvas.TextOut(toInt(x + kTextOffset), toInt(y + kTextOffset), text);
            } else {
                const double share = list.colWidths[size_t(c)] / screenDivisor;
                right = x + floorToInt(double(room) * share);
                canvas.TextRect({toInt(x), toInt(y), toInt(right), toInt(bottom)},
                                toInt(x + kTextOffset), toInt(y + kTextOffset), text);
            }
            // Left, right, top, bottom: neighbours share their borders.
            canvas.MoveTo(toInt(x), toInt(y));
            canvas.LineTo(toInt(x), toInt(bottom));
            canvas.MoveTo(toInt(right), toInt(y));
            canvas.LineTo(toInt(right), toInt(bottom));
            canvas.MoveTo(toInt(x), toInt(y));
            canvas.LineTo(toInt(right), toInt(y));
            canvas.MoveTo(toInt(x), toInt(bottom));
            canvas.LineTo(toInt(right), toInt(bottom));
            x = right;
        }
        y = bottom;
    }
    canvas.EndDoc();
}
