// Test printer that writes down each drawing step, and can refuse one on request.
#pragma once
#include "printing/printcanvas.h"

#include <QStringList>

// A printer that writes down what is drawn, one line per step
// ("TextOut 110 310 Image", "LineTo 200 360", ...). Text is 10 pixels a
// character in the regular style and 12 in bold, 40 pixels high.
class RecordingCanvas : public PrintCanvas {
public:
    int pageWidth = 2000;
    int pageHeight = 3000;
    // The first step whose line starts with this text throws PrintError
    // instead of being recorded.
    QString failAt;

    QStringList calls;

    void setTitle(const QString& title) override { record(QStringLiteral("Title ") + title); }
    void BeginDoc() override { record(QStringLiteral("BeginDoc")); }
    void NewPage() override { record(QStringLiteral("NewPage")); }
    void EndDoc() override { record(QStringLiteral("EndDoc")); }
    void Abort() noexcept override { calls << QStringLiteral("Abort"); }
    int PageWidth() const override { return pageWidth; }
    int PageHeight() const override { return pageHeight; }
    void setFontStyle(FontStyle style) override;
    void setPenColor(const QColor& color) override;
    int TextWidth(const QString& text) override { return int(text.size()) * (style_.bold ? 12 : 10); }
    int TextHeight(const QString&) override { return 40; }
    void TextOut(int x, int y, const QString& text) override;
    void TextRect(const PrintRect& clip, int x, int y, const QString& text) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;

    // The clip rectangles of the TextRect steps, in order.
    QList<PrintRect> clips() const;

private:
    void record(const QString& call);
    FontStyle style_;
};
