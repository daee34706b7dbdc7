// The printed list on a real printer, collected page by page and handed over at the end.
#pragma once
#include "printing/printcanvas.h"

#include <QFont>
#include <QFontMetrics>

#include <array>
#include <optional>
#include <vector>

class QPainter;
class QPrinter;

// The printed list on a real printer. Positions are the printer's device
// pixels at 600 dpi, so the fixed margins keep their size on paper.
//
// The job is collected page by page and handed to the printer only at
// EndDoc: Qt's printers cannot withdraw a job once painting has begun (a
// CUPS queue would receive the half-drawn pages), so an error before the
// end leaves nothing behind, neither paper nor a partial PDF file.
class PrinterCanvas : public PrintCanvas {
public:
    static constexpr int Resolution = 600;

    explicit PrinterCanvas(QPrinter& printer);
    ~PrinterCanvas() override;
    PrinterCanvas(const PrinterCanvas&) = delete;
    PrinterCanvas& operator=(const PrinterCanvas&) = delete;

    void setTitle(const QString& title) override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() noexcept override;
    int PageWidth() const override { return pageWidth_; }
    int PageHeight() const override { return pageHeight_; }
    void setFontStyle(FontStyle style) override;
    void setPenColor(const QColor& color) override;
    int TextWidth(const QString& text) override;
    int TextHeight(const QString& text) override;
    void TextOut(int x, int y, const QString& text) override;
    void TextRect(const PrintRect& clip, int x, int y, const QString& text) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;

    // Pages of the last job handed to the printer.
    int pages() const { return pages_; }

private:
    // One drawing step, kept until the job is complete.
    struct Op {
        enum Kind : unsigned char { NewPage,
                                    Style,
                                    Pen,
                                    Text,
                                    ClippedText,
                                    Line } kind;
        int x = 0;        // Style: bold; Pen: the colour's rgba; Line: from x
        int y = 0;        // Style: underline; Line: from y
        PrintRect rect{}; // ClippedText: the clip; Line: left/top hold the end point
        QString text{};
    };

    void requireJob() const;
    const QFontMetrics& metrics(FontStyle style);
    QFont fontFor(FontStyle style) const;
    void play(QPainter& painter, const Op& op);

    QPrinter& printer_;
    QFont font_;
    std::array<std::optional<QFontMetrics>, 4> metrics_;
    std::vector<Op> ops_;
    FontStyle style_;
    bool open_ = false;
    int pageWidth_ = 0;
    int pageHeight_ = 0;
    int penX_ = 0;
    int penY_ = 0;
    int pages_ = 0;
};
