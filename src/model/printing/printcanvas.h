// What the printed list needs of a printer: pages, fonts, text and lines.
#pragma once
#include <QColor>
#include <QString>

#include <stdexcept>

// The text styles the printed list uses.
struct FontStyle {
    bool bold = false;
    bool underline = false;
    bool operator==(const FontStyle&) const = default;
};

// A rectangle by its edges in device pixels; right and bottom lie just
// outside it.
struct PrintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PrintRect&) const = default;
};

// Raised when the printer refuses a step or a position cannot be computed.
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the printed list needs of a printer and its canvas. Positions are
// device pixels of the printable area, origin at its top left. Every
// operation may throw PrintError.
class PrintCanvas {
public:
    virtual ~PrintCanvas() = default;

    // The job's document name; set before BeginDoc.
    virtual void setTitle(const QString& title) = 0;
    // Starts the job and its first page.
    virtual void BeginDoc() = 0;
    // Ends the current page and starts the next one.
    virtual void NewPage() = 0;
    // Ends the last page and hands the job over.
    virtual void EndDoc() = 0;
    // Drops a begun job so that nothing of it is printed; does nothing
    // when no job is open. Never throws.
    virtual void Abort() noexcept = 0;

    // Size of the printable area, valid once the job has begun.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;

    virtual void setFontStyle(FontStyle style) = 0;
    virtual void setPenColor(const QColor& color) = 0;

    // Size of a text in the current font.
    virtual int TextWidth(const QString& text) = 0;
    virtual int TextHeight(const QString& text) = 0;

    // Text with its top left corner at (x, y), unclipped.
    virtual void TextOut(int x, int y, const QString& text) = 0;
    // Text with its top left corner at (x, y), cut off outside `clip`.
    virtual void TextRect(const PrintRect& clip, int x, int y, const QString& text) = 0;

    // A straight line from the pen position to (x, y), which becomes the
    // new pen position.
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
};
