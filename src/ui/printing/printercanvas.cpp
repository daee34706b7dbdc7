// The printed list on a real printer, collected page by page and handed over at the end.
#include "printing/printercanvas.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>

PrinterCanvas::PrinterCanvas(QPrinter& printer)
    : printer_(printer)
{
}

PrinterCanvas::~PrinterCanvas() = default;

void PrinterCanvas::requireJob() const
{
    if (!open_)
        throw PrintError("no print job has begun");
}

void PrinterCanvas::setTitle(const QString& title)
{
    printer_.setDocName(title);
}

void PrinterCanvas::BeginDoc()
{
    if (open_)
        throw PrintError("a print job is already open");
    if (!printer_.isValid())
        throw PrintError("no printer available");
    // Every printer Qt drives on this platform renders through its PDF
    // engine, which takes any resolution; a printer that keeps its own
    // resolution simply prints the fixed margins at its own scale.
    printer_.setResolution(Resolution);
    pageWidth_ = printer_.width();
    pageHeight_ = printer_.height();
    if (pageWidth_ <= 0 || pageHeight_ <= 0)
        throw PrintError("the printer reports no printable area");
    // The default font of the printer's canvas, at the printer's resolution.
    font_ = QFont(QFont(), &printer_);
    for (auto& m : metrics_)
        m.reset();
    ops_.clear();
    style_ = {};
    penX_ = penY_ = 0;
    pages_ = 1;
    open_ = true;
}

void PrinterCanvas::NewPage()
{
    requireJob();
    ops_.push_back({Op::NewPage});
    ++pages_;
}

void PrinterCanvas::setFontStyle(FontStyle style)
{
    requireJob();
    style_ = style;
    ops_.push_back({Op::Style, style.bold, style.underline});
}

void PrinterCanvas::setPenColor(const QColor& color)
{
    requireJob();
    ops_.push_back({Op::Pen, int(color.rgba())});
}

QFont PrinterCanvas::fontFor(FontStyle style) const
{
    QFont font(font_);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    return font;
}

const QFontMetrics& PrinterCanvas::metrics(FontStyle style)
{
    auto& slot = metrics_[size_t(style.bold) * 2 + size_t(style.underline)];
    if (!slot)
        slot.emplace(fontFor(style), &printer_);
    return *slot;
}

int PrinterCanvas::TextWidth(const QString& text)
{
    requireJob();
    return metrics(style_).horizontalAdvance(text);
}

int PrinterCanvas::TextHeight(const QString&)
{
    requireJob();
    // The height of a line in the font, so a row with an empty first cell
    // is as high as any other.
    return metrics(style_).height();
}

void PrinterCanvas::TextOut(int x, int y, const QString& text)
{
    requireJob();
    ops_.push_back({Op::Text, x, y, {}, text});
}

void PrinterCanvas::TextRect(const PrintRect& clip, int x, int y, const QString& text)
{
    requireJob();
    ops_.push_back({Op::ClippedText, x, y, clip, text});
}

void PrinterCanvas::MoveTo(int x, int y)
{
    requireJob();
    penX_ = x;
    penY_ = y;
}

void PrinterCanvas::LineTo(int x, int y)
{
    requireJob();
    ops_.push_back({Op::Line, penX_, penY_, {x, y, 0, 0}});
    penX_ = x;
    penY_ = y;
}

void PrinterCanvas::play(QPainter& painter, const Op& op)
{
    switch (op.kind) {
    case Op::NewPage:
        if (!printer_.newPage())
            throw PrintError("the printer refused a new page");
        break;
    case Op::Style:
        style_ = {op.x != 0, op.y != 0};
        painter.setFont(fontFor(style_));
        break;
    case Op::Pen:
        // One device pixel wide, as the canvas's default pen.
        painter.setPen(QPen(QColor::fromRgba(QRgb(op.x)), 1));
        break;
    case Op::Text:
        painter.drawText(QPoint(op.x, op.y + metrics(style_).ascent()), op.text);
        break;
    case Op::ClippedText: {
        const PrintRect& r = op.rect;
        painter.setClipRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
        painter.drawText(QPoint(op.x, op.y + metrics(style_).ascent()), op.text);
        painter.setClipping(false);
        break;
    }
    case Op::Line:
        painter.drawLine(op.x, op.y, op.rect.left, op.rect.top);
        break;
    }
}

void PrinterCanvas::EndDoc()
{
    requireJob();
    QPainter painter;
    if (!painter.begin(&printer_)) {
        Abort();
        throw PrintError("the printer refused the job");
    }
    painter.setFont(font_);
    style_ = {};
    try {
        for (const Op& op : ops_)
            play(painter, op);
    } catch (...) {
        // Cannot happen with Qt's printers, but if a page is refused the
        // partial file must not pass for the printout.
        painter.end();
        if (!printer_.outputFileName().isEmpty())
            QFile::remove(printer_.outputFileName());
        Abort();
        throw;
    }
    const bool ended = painter.end();
    ops_.clear();
    open_ = false;
    if (!ended)
        throw PrintError("the printer did not finish the job");
}

void PrinterCanvas::Abort() noexcept
{
    ops_.clear();
    ops_.shrink_to_fit();
    open_ = false;
    pages_ = 0;
}
