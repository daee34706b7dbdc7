// The main window's status line, shortened in its middle when a message does not fit.
#include "app/statusline.h"

#include <QEvent>
#include <QFontMetrics>

namespace statusline {

namespace {

const QChar kEllipsis(0x2026);

// Half-open range of positions in a text: begin belongs to it, end does not.
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - begin; }
};

bool isClosing(QChar c)
{
    return c == QLatin1Char('!') || c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(';')
           || c == QLatin1Char(':');
}

// The words of `text`, each without the punctuation that closes it.
QList<Span> words(const QString& text)
{
    QList<Span> found;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        Span word{i, i};
        while (i < text.size() && !text[i].isSpace())
            ++i;
        word.end = i;
        // One closing mark at most is taken off, and never the whole word: "a.txt!" gives "a.txt",
        // while a lone "!" stays.
        if (word.size() > 1 && isClosing(text[word.end - 1]))
            --word.end;
        // Spaces at the end of the text leave an empty span, which is dropped.
        if (word.size() > 0)
            found << word;
    }
    return found;
}

// The part of the message to shorten first.
Span pathIn(const QString& text)
{
    // Folder names may hold spaces, so a path can cover several words. In "Saved /home/My
    // Lists/a.txt!" it begins at 6 and ends at 26, before the "!".
    const QList<Span> all = words(text);
    Span path{-1, -1};
    for (const Span& word : all) {
        const QChar first = text[word.begin];
        if (path.begin < 0 && (first == QLatin1Char('/') || first == QLatin1Char('~')))
            path.begin = word.begin;
        if (path.begin >= 0 && QStringView(text).sliced(word.begin, word.size()).contains(QLatin1Char('/')))
            path.end = word.end;
    }
    // A word such as "~" with no slash in it or after it sets no end, and the longest word is used
    // instead.
    if (path.begin >= 0 && path.end > path.begin)
        return path;
    Span longest;
    // Of words equally long the first wins; a text without words gives an empty span.
    for (const Span& word : all)
        if (word.size() > longest.size())
            longest = word;
    return longest;
}

// `text` with `keep` characters of `span` left: the first keep/2 and the last
// (keep+1)/2, "…" between, a character beyond U+FFFF never split.
QString shortened(const QString& text, Span span, qsizetype keep)
{
    // Keeping 5 of "/home/a.txt" leaves 2 in front and 3 behind: "/h…txt".
    qsizetype head = keep / 2;
    qsizetype tail = keep - head;
    // A cut inside a surrogate pair drops the half left over, so a character less than `keep` may
    // remain on either side.
    if (head > 0 && text[span.begin + head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && text[span.end - tail].isLowSurrogate())
        --tail;
    return text.first(span.begin + head) + kEllipsis + text.sliced(span.end - tail);
}

// The most characters of `span` that can stay, or -1 when even none fit.
qsizetype mostThatFit(const QString& text, Span span, int width, const std::function<int(const QString&)>& measure)
{
    if (measure(shortened(text, span, 0)) > width)
        return -1;
    qsizetype low = 0;                // fits
    qsizetype high = span.size() - 1; // one character always goes
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (measure(shortened(text, span, mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

} // namespace

QString elide(const QString& text, int width, const std::function<int(const QString&)>& measure)
{
    if (measure(text) <= width)
        return text;
    const Span path = pathIn(text);
    // Replacing a single character by "…" would gain nothing.
    if (path.size() > 1) {
        const qsizetype keep = mostThatFit(text, path, width, measure);
        if (keep >= 0)
            return shortened(text, path, keep);
    }
    const Span whole{0, text.size()};
    // When not even "…" fits, the -1 becomes 0 and "…" is returned all the same.
    return shortened(text, whole, std::max<qsizetype>(0, mostThatFit(text, whole, width, measure)));
}

} // namespace statusline

StatusLine::StatusLine(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    // However long the message, the line never widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMessage(text);
}

void StatusLine::setMessage(const QString& text)
{
    message_ = text;
    fit();
}

QSize StatusLine::sizeHint() const
{
    // The width does not depend on the text, so a message set by fit() cannot push the layout; the
    // height still follows the font.
    return {0, QLabel::sizeHint().height()};
}

QSize StatusLine::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void StatusLine::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

void StatusLine::fit()
{
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width() - 2 * margin();
    const QString shown = statusline::elide(message_, width, [&metrics](const QString& s) {
        return metrics.horizontalAdvance(s);
    });
    // Always cut from message_, not from the text shown, so widening the window brings characters
    // back.
    setText(shown);
    setToolTip(shown == message_ ? QString() : message_);
}
