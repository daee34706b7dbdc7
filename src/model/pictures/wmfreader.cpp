// Windows metafiles (16-bit records), placeable or bare: the record stream
// is checked end to end first, then played through the shared GDI player
// with the picture's frame as the viewport.
#include "pictures/gdiplayer.h"
#include "pictures/picturedecoders.h"
#include "pictures/recordbytes.h"

#include <cmath>

namespace pictures {
namespace {

using gdi::Player;

// Matches the first four bytes of a placeable file read as a little-endian number; the standard
// header then starts at byte 22 instead of 0.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;

// Result of the checking pass. An empty error means that the walk reached the terminating record
// and that frame is set; unitsPerInch of 0 means the scale is unknown.
struct WmfLayout {
    qsizetype records = 0; // offset of the first record
    quint16 objects = 0;
    std::optional<QRectF> frame; // logical units
    double unitsPerInch = 1440;
    QString error;
};

// Follows the size fields from record to record up to the terminating one, so decodeWmf() can
// repeat the walk without checks of its own. Any change to the steps here has to be made there
// too.
WmfLayout readLayout(QByteArrayView data)
{
    const RecordBytes b{data};
    WmfLayout layout;
    qsizetype header = 0;
    if (b.u32(0) == kPlaceableKey) {
        header = 22;
        // Stored left, top, right, bottom. The corners may come swapped, hence normalized(); an
        // empty box leaves the frame to the first window extent below.
        const QRectF box(QPointF(b.i16(6), b.i16(8)), QPointF(b.i16(10), b.i16(12)));
        if (box.normalized().width() > 0 && box.normalized().height() > 0)
            layout.frame = box.normalized();
        if (b.u16(14) > 0)
            layout.unitsPerInch = b.u16(14);
    }
    if (!b.has(header, 18)) {
        layout.error = QStringLiteral("The WMF file is truncated");
        return layout;
    }
    // The header gives its own size in 16-bit words: 9 words are the 18 bytes checked above.
    if (b.u16(header + 2) != 9 || (b.u16(header) != 1 && b.u16(header) != 2)) {
        layout.error = QStringLiteral("The WMF file is damaged");
        return layout;
    }
    layout.objects = b.u16(header + 10);
    layout.records = header + 18;
    qsizetype pos = layout.records;
    QPointF org;
    std::optional<QSizeF> ext;
    while (true) {
        if (!b.has(pos, 6)) {
            layout.error = QStringLiteral("The WMF file is truncated");
            return layout;
        }
        // Record sizes count 16-bit words, header included. Widening to 64 bits first keeps the
        // doubling of a large 32-bit size from wrapping to a small one.
        const qint64 bytes = qint64(b.u32(pos)) * 2;
        const quint16 function = b.u16(pos + 4);
        // Size and function alone take 6 bytes. A smaller size is refused because a size of 0
        // would leave pos where it is and loop forever.
        if (bytes < 6) {
            layout.error = QStringLiteral("The WMF file is damaged");
            return layout;
        }
        if (!b.has(pos, bytes)) {
            layout.error = QStringLiteral("The WMF file is truncated");
            return layout;
        }
        if (function == 0)
            break;
        // A bare metafile's extent is its first window.
        if (function == 0x020B && !ext)
            org = QPointF(b.i16(pos + 8), b.i16(pos + 6));
        // The first extent ends the search: later windows change neither org nor ext. Without an
        // earlier origin record, the window starts at (0, 0).
        if (function == 0x020C && !ext)
            ext = QSizeF(b.i16(pos + 8), b.i16(pos + 6));
        pos += bytes;
    }
    if (!layout.frame && ext) {
        // Extents may be negative when y runs upwards: origin (0, 100) with extent (200, -100)
        // becomes the frame from (0, 0) to (200, 100).
        const QRectF window = QRectF(org, *ext).normalized();
        if (window.width() > 0 && window.height() > 0) {
            layout.frame = window;
            layout.unitsPerInch = 0; // unknown units
        }
    }
    if (!layout.frame)
        layout.error = QStringLiteral("The WMF picture has no size");
    return layout;
}

// Words 50, 80, 10, 20 give the corners (20, 10) and (80, 50). The result isn't normalized, so
// width or height can be negative.
QRectF boxAt(const RecordBytes& r, qint64 at) // bottom, right, top, left
{
    return QRectF(QPointF(r.i16(at + 6), r.i16(at + 4)), QPointF(r.i16(at + 2), r.i16(at)));
}

// Single points are stored y first, unlike the x-first point lists that pointsAt() reads.
QPointF yxAt(const RecordBytes& r, qint64 at)
{
    return QPointF(r.i16(at + 2), r.i16(at));
}

// A negative count, or one reaching past the record, gives an empty list. The check comes before
// reserve(), so a damaged count can't ask for more memory than the record's own size warrants.
std::vector<QPointF> pointsAt(const RecordBytes& r, qint64 at, qint64 count)
{
    std::vector<QPointF> points;
    if (count < 0 || !r.has(at, count * 4))
        return points;
    points.reserve(std::size_t(count));
    for (qint64 i = 0; i < count; ++i)
        points.emplace_back(r.i16(at + 4 * i), r.i16(at + 4 * i + 2));
    return points;
}

// Creation records name no slot: the object goes into the first free one, and later select and
// delete records refer to it by that index.
void create(Player& p, gdi::Object object)
{
    p.putObject(p.firstFreeObject(), std::move(object));
}

gdi::Font fontAt(const RecordBytes& r)
{
    gdi::Font f;
    f.height = r.i16(6);
    f.width = r.i16(8);
    f.escapement = r.i16(10);
    f.weight = r.i16(14);
    f.italic = r.u8(16);
    f.underline = r.u8(17);
    f.strikeOut = r.u8(18);
    f.charset = r.u8(19);
    // In a record shorter than 24 bytes the length turns negative, which slice() answers with an
    // empty view. The name ends at its first NUL, or fills the whole field.
    QByteArrayView face = r.slice(24, std::min<qint64>(32, r.d.size() - 24));
    if (const qsizetype nul = face.indexOf('\0'); nul >= 0)
        face = face.first(nul);
    f.face = fromWindows1252(face);
    return f;
}

void text(Player& p, const RecordBytes& r, bool extended)
{
    QPointF at;
    qint64 count, stringAt;
    int options = 0;
    std::optional<QRectF> rect;
    if (extended) {
        at = yxAt(r, 6);
        count = r.i16(10);
        options = r.u16(12);
        stringAt = 14;
        // Either the opaque or the clipping option brings a rectangle of 8 bytes, stored left,
        // top, right, bottom, which moves the string from byte 14 to 22.
        if (options & 6) {
            rect = QRectF(QPointF(r.i16(14), r.i16(16)), QPointF(r.i16(18), r.i16(20)));
            stringAt = 22;
        }
    } else {
        count = r.i16(6);
        stringAt = 8;
        // The position follows the string, which is padded to a whole word: 5 characters fill
        // bytes 8 to 12, and the position is at 14. A negative count gives a meaningless position,
        // but the check below returns before it is used.
        at = yxAt(r, 8 + count + (count & 1));
    }
    const QByteArrayView bytes = r.slice(stringAt, count);
    if (count <= 0 || bytes.isEmpty())
        return;
    std::vector<double> dx;
    const qint64 dxAt = stringAt + count + (count & 1);
    // Spacing is optional and taken only if there is a value for each character. Without a
    // rectangle, 5 characters put it at byte 20, and 10 bytes must follow.
    if (extended && r.has(dxAt, count * 2)) {
        for (qint64 i = 0; i < count; ++i)
            dx.push_back(r.i16(dxAt + 2 * i));
    }
    p.text(at, fromWindows1252(bytes), dx, options, rect);
}

// META_DIBBITBLT and META_DIBSTRETCHBLT come with or without a bitmap; the
// bare form is one word longer than its function number's size byte says.
bool hasBitmap(const RecordBytes& r, quint16 function)
{
    // For 0x0940 the high byte is 9, so a record of 12 words (24 bytes) is the bare form.
    return r.d.size() / 2 != (function >> 8) + 3;
}

// clang-format off
void play(Player& p, const RecordBytes& r, quint16 function)
{
    // Offsets count from the record's start: size in bytes 0 to 3, function in 4 and 5, parameters
    // from 6, mostly in the reverse order of the GDI call. Parameters missing from a short record
    // read as zero.
    switch (function) {
    case 0x0201: p.dc.bkColour = gdi::colorRef(r.u32(6)); p.changed(); break;
    case 0x0102: p.dc.bkOpaque = r.u16(6) == 2; p.changed(); break;
    case 0x0103: p.setMapMode(r.i16(6)); break;
    case 0x0106: p.dc.fillRule = r.u16(6) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case 0x0107: p.dc.stretchMode = r.u16(6); break;
    case 0x0209: p.dc.textColour = gdi::colorRef(r.u32(6)); break;
    case 0x012E: p.dc.textAlign = r.u16(6); break;
    case 0x020B: p.dc.windowOrg = yxAt(r, 6); p.changed(); break;
    case 0x020C: p.dc.windowExt = QSizeF(r.i16(8), r.i16(6)); p.changed(); break;
    case 0x020F: p.dc.windowOrg += yxAt(r, 6); p.changed(); break;
    case 0x0410: { // SCALEWINDOWEXT: yDenom, yNum, xDenom, xNum
        const int yd = r.i16(6), yn = r.i16(8), xd = r.i16(10), xn = r.i16(12);
        // A zero denominator leaves the extent as it was, since dividing by it would make the
        // window infinite or undefined.
        if (xd != 0 && yd != 0) {
            p.dc.windowExt = QSizeF(p.dc.windowExt.width() * xn / xd, p.dc.windowExt.height() * yn / yd);
            p.changed();
        }
        break;
    }
    case 0x0213: p.lineTo(yxAt(r, 6)); break;
    case 0x0214: p.moveTo(yxAt(r, 6)); break;
    case 0x0415: p.excludeClip(boxAt(r, 6)); break;
    case 0x0416: p.intersectClip(boxAt(r, 6)); break;
    case 0x0418: p.ellipse(boxAt(r, 6)); break;
    case 0x041B: p.rectangle(boxAt(r, 6)); break;
    case 0x061C: p.roundRect(boxAt(r, 10), QSizeF(r.i16(8), r.i16(6))); break;
    case 0x0817: case 0x081A: case 0x0830: {
        const auto kind = function == 0x0817 ? Player::ArcKind::Arc
            : function == 0x081A            ? Player::ArcKind::Pie
                                            : Player::ArcKind::Chord;
        // The record holds the end point first, then the start point, then the box.
        p.arc(boxAt(r, 14), yxAt(r, 10), yxAt(r, 6), kind);
        break;
    }
    case 0x041F: p.fillRect(QRectF(yxAt(r, 10), QSizeF(1, 1)), gdi::colorRef(r.u32(6))); break;
    case 0x0324: p.polygon({pointsAt(r, 8, r.i16(6))}); break;
    case 0x0325: p.polyline(pointsAt(r, 8, r.i16(6)), false); break;
    case 0x0538: {
        const qint64 polys = r.i16(6);
        if (polys <= 0 || !r.has(8, polys * 2))
            break;
        std::vector<std::vector<QPointF>> shapes;
        // The point counts come first, then the points of all shapes in one run: with counts 3 and
        // 4, the shapes start at bytes 12 and 24. One bad count drops the whole record, as the
        // start of each later shape depends on it.
        qint64 at = 8 + polys * 2;
        for (qint64 i = 0; i < polys; ++i) {
            const qint64 n = r.i16(8 + 2 * i);
            if (n < 0 || !r.has(at, n * 4))
                return;
            shapes.push_back(pointsAt(r, at, n));
            at += n * 4;
        }
        p.polygon(shapes);
        break;
    }
    case 0x001E: p.saveDc(); break;
    // Read as signed because GDI takes a negative number as counting back from the latest save.
    case 0x0127: p.restoreDc(r.i16(6)); break;
    case 0x012D: p.selectObject(r.u16(6)); break;
    case 0x01F0: p.deleteObject(r.u16(6)); break;
    case 0x02FA: {
        // GDI draws a pen of width 0 one pixel wide at any scale, so zero is also passed on as a
        // flag of its own.
        const int width = r.i16(8);
        create(p, {gdi::Object::PenObject,
                   {r.u16(6), double(std::abs(width)), width == 0, gdi::colorRef(r.u32(12))}, {}, {}});
        break;
    }
    case 0x02FC:
        create(p, {gdi::Object::BrushObject, {}, {r.u16(6), r.u16(12), gdi::colorRef(r.u32(8)), {}}, {}});
        break;
    case 0x02FB: create(p, {gdi::Object::FontObject, {}, {}, fontAt(r)}); break;
    case 0x0142: {
        const QImage pattern = imageFromPackedDib(r.slice(10, r.d.size() - 10));
        create(p, {gdi::Object::BrushObject, {}, {3, 0, Qt::black, pattern}, {}});
        break;
    }
    // These objects are not drawn with, but each must still occupy a slot; otherwise the next pen
    // or brush would take its index and later selections would pick the wrong object.
    case 0x00F7: case 0x01F9: case 0x06FF: create(p, {gdi::Object::Other, {}, {}, {}}); break;
    case 0x0521: text(p, r, false); break;
    case 0x0A32: text(p, r, true); break;
    case 0x061D: // PATBLT
        p.image(QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10)), QImage(), QRectF(), r.u32(6));
        break;
    case 0x0940: { // DIBBITBLT
        const quint32 rop = r.u32(6);
        // The bare form has an unused word after the source position, so its size and destination
        // lie two bytes further on than in the form with a bitmap.
        if (!hasBitmap(r, function)) {
            p.image(QRectF(r.i16(22), r.i16(20), r.i16(18), r.i16(16)), QImage(), QRectF(), rop);
            break;
        }
        const QImage image = imageFromPackedDib(r.slice(22, r.d.size() - 22));
        // Nothing is stretched here, so one size serves both source and destination.
        const QSizeF size(r.i16(16), r.i16(14));
        p.image(QRectF(QPointF(r.i16(20), r.i16(18)), size), image, QRectF(QPointF(r.i16(12), r.i16(10)), size), rop);
        break;
    }
    case 0x0B41: { // DIBSTRETCHBLT
        const quint32 rop = r.u32(6);
        if (!hasBitmap(r, function)) {
            p.image(QRectF(r.i16(26), r.i16(24), r.i16(22), r.i16(20)), QImage(), QRectF(), rop);
            break;
        }
        const QImage image = imageFromPackedDib(r.slice(26, r.d.size() - 26));
        p.image(QRectF(r.i16(24), r.i16(22), r.i16(20), r.i16(18)), image,
                QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10)), rop);
        break;
    }
    case 0x0F43: { // STRETCHDIB
        // The word at byte 10 is not read, so the rectangles start at 12 and the bitmap at 28.
        const QByteArrayView dib = r.slice(28, r.d.size() - 28);
        const QImage image = imageFromPackedDib(dib);
        if (image.isNull())
            break;
        const QRectF src = dibSourceRect(dib, image, QRectF(r.i16(18), r.i16(16), r.i16(14), r.i16(12)));
        p.image(QRectF(r.i16(26), r.i16(24), r.i16(22), r.i16(20)), image, src, r.u32(6));
        break;
    }
    default: break; // other records change nothing that shows
    }
}
// clang-format on

} // namespace

LoadedPicture decodeWmf(QByteArrayView data, const QSize& target)
{
    const WmfLayout layout = readLayout(data);
    if (!layout.error.isEmpty())
        return failure(layout.error);
    // Set whenever error is empty, since readLayout() reports a missing frame as an error.
    const QRectF frame = *layout.frame;
    QSizeF natural = frame.size();
    if (layout.unitsPerInch > 0) {
        // Converts to pixels at 96 to the inch: 2880 units at 1440 an inch make 192 pixels. With
        // unknown units, one unit is one pixel, and the longer side is held to 4096: 8192 by 2048
        // becomes 4096 by 1024.
        natural *= 96 / layout.unitsPerInch;
    } else if (std::max(natural.width(), natural.height()) > 4096) {
        natural *= 4096 / std::max(natural.width(), natural.height());
    }
    const QSize size(std::max(1, int(std::ceil(natural.width()))), std::max(1, int(std::ceil(natural.height()))));
    return renderMetafile(size, target, frame, QSizeF(96 / 25.4, 96 / 25.4), [&](Player& player) {
        // The frame is both the window the records start from and the
        // viewport they are shown in.
        player.ignoreViewport = true;
        player.dc.windowOrg = player.dc.viewportOrg = frame.topLeft();
        player.dc.windowExt = player.dc.viewportExt = frame.size();
        // The table gets the header's object count before any record can create or select an
        // object.
        player.resizeObjects(layout.objects);
        const RecordBytes b{data};
        qsizetype pos = layout.records;
        while (true) {
            const qint64 bytes = qint64(b.u32(pos)) * 2;
            const quint16 function = b.u16(pos + 4);
            if (function == 0)
                break;
            // The slice includes the record's own header, which the offsets in play() and
            // hasBitmap()'s size test rely on.
            play(player, RecordBytes{data.sliced(pos, bytes)}, function);
            pos += bytes;
        }
    });
}

} // namespace pictures
