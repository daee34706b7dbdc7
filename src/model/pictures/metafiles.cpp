// What the EMF and WMF readers share: the canvas a metafile is drawn on and
// the 8-bit text of its fonts.
#include "pictures/gdiplayer.h"
#include "pictures/picturedecoders.h"
#include "pictures/recordbytes.h"

namespace pictures {

QString fromWindows1252(QByteArrayView bytes)
{
    // 0x80 to 0x9F differ from Latin-1; the five undefined codes stay as they are.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        // Plain char may be signed, and then byte 0x80 would compare as -128 and miss the table.
        // As uchar it is 128, takes high[0] and becomes the euro sign.
        const uchar b = uchar(c);
        s.append(b >= 0x80 && b < 0xA0 ? QChar(high[b - 0x80]) : QChar(b));
    }
    return s;
}

// Turns a source rectangle counted from a bottom-up bitmap's lowest row into one counted from the
// top of the decoded image. With an image 100 high, a source with top 10 and height 20 moves to
// top 70.
QRectF dibSourceRect(QByteArrayView dibHeader, const QImage& image, QRectF source)
{
    const RecordBytes h{dibHeader};
    // A 12-byte header counts as bottom-up without a look at offset 8, where it has no signed
    // height. In the longer headers a positive height there means bottom-up.
    const bool bottomUp = h.u32(0) == 12 || h.i32(8) > 0;
    if (bottomUp)
        source.moveTop(image.height() - source.top() - source.height());
    return source;
}

LoadedPicture renderMetafile(QSize natural, const QSize& target, const QRectF& frame, QSizeF devicePerMm,
                             const std::function<void(gdi::Player&)>& play)
{
    const QSize size = target.isEmpty() ? natural : fitRect(natural, target).size();
    if (size.isEmpty())
        return failure(QStringLiteral("The picture is too small to show"));
    if (tooManyPixels(size.width(), size.height()))
        return failure(QStringLiteral("The metafile picture is too large"));
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return failure(QStringLiteral("Not enough memory for the picture"));
    // A new QImage holds uninitialised pixels, and whatever the records leave unpainted must show
    // as transparent.
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        // Qt applies the left factor first: the frame's corner moves to the origin, then the frame
        // is stretched to the canvas. Both frame sides are divisors, so they must not be zero.
        const QTransform deviceToTarget = QTransform::fromTranslate(-frame.left(), -frame.top())
                                          * QTransform::fromScale(size.width() / frame.width(), size.height() / frame.height());
        gdi::Player player(painter, deviceToTarget, devicePerMm);
        play(player);
    }
    return {canvas, {}};
}

} // namespace pictures
