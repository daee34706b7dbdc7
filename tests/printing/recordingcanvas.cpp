// Test printer that writes down each drawing step, and can refuse one on request.
#include "recordingcanvas.h"

// Turns each drawing call into one line of text in calls, so that a test can check a print job by
// comparing strings. The drawing methods format their arguments and pass them to record, which
// appends the line or, if it starts with failAt, throws PrintError in its place.
void RecordingCanvas::record(const QString& call)
{
    // Every string starts with an empty one, hence the first check. Clearing failAt before the
    // throw makes the refusal happen once; later steps are recorded again.
    if (!failAt.isEmpty() && call.startsWith(failAt)) {
        failAt.clear();
        throw PrintError("refused by the test");
    }
    calls << call;
}

void RecordingCanvas::setFontStyle(FontStyle style)
{
    style_ = style;
    record(style.bold ? (style.underline ? QStringLiteral("Style bold underline") : QStringLiteral("Style bold"))
                      : (style.underline ? QStringLiteral("Style underline") : QStringLiteral("Style regular")));
}

void RecordingCanvas::setPenColor(const QColor& color)
{
    record(QStringLiteral("Pen ") + (color == QColor(Qt::black) ? QStringLiteral("black") : color.name()));
}

void RecordingCanvas::TextOut(int x, int y, const QString& text)
{
    record(QStringLiteral("TextOut %1 %2 %3").arg(x).arg(y).arg(text));
}

void RecordingCanvas::TextRect(const PrintRect& clip, int x, int y, const QString& text)
{
    record(QStringLiteral("TextRect %1 %2 %3 %4 | %5 %6 %7")
               .arg(clip.left)
               .arg(clip.top)
               .arg(clip.right)
               .arg(clip.bottom)
               .arg(x)
               .arg(y)
               .arg(text));
}

void RecordingCanvas::MoveTo(int x, int y)
{
    record(QStringLiteral("MoveTo %1 %2").arg(x).arg(y));
}

void RecordingCanvas::LineTo(int x, int y)
{
    record(QStringLiteral("LineTo %1 %2").arg(x).arg(y));
}

QList<PrintRect> RecordingCanvas::clips() const
{
    QList<PrintRect> result;
    for (const QString& call : calls) {
        if (!call.startsWith(QStringLiteral("TextRect ")))
            continue;
        // In "TextRect 10 20 30 40 | 15 25 a b" parts 1 to 4 are the clip; spaces in the text only
        // add parts behind them.
        const QStringList parts = call.split(QLatin1Char(' '));
        result << PrintRect{parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt()};
    }
    return result;
}
