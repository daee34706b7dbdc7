// Enhanced metafiles: the record stream is checked end to end first, then
// each record is decoded into calls on the shared GDI player.
#include "pictures/gdiplayer.h"
#include "pictures/picturedecoders.h"
#include "pictures/recordbytes.h"

#include <cmath>

namespace pictures {
namespace {

using gdi::Player;

constexpr quint32 kEmrHeader = 1, kEmrEof = 14;

// Gives an empty string when the stream is sound up to its end record, otherwise the message to
// show. decodeEmf() runs this before it plays anything, and its own loop then steps by the same
// sizes without checking them again.
QString checkRecords(QByteArrayView data)
{
    qsizetype pos = 0;
    while (pos + 8 <= data.size()) {
        const RecordBytes r{data.sliced(pos)};
        const quint32 type = r.u32(0), size = r.u32(4);
        // The size includes the type and size fields, so it is at least 8. This also guarantees
        // that `pos` moves on; a size of 0 would loop for ever.
        if (size < 8 || size % 4 != 0)
            return QStringLiteral("The EMF file is damaged");
        if (size > quint32(data.size() - pos))
            return QStringLiteral("The EMF file is truncated");
        if (pos == 0 && type != kEmrHeader)
            return QStringLiteral("The EMF file is damaged");
        // Nothing after the end record is looked at, so trailing bytes do no harm to the check.
        if (type == kEmrEof)
            return {};
        pos += size;
    }
    // The data ran out between records without an end record.
    return QStringLiteral("The EMF file is truncated");
}

QPointF pointAt(const RecordBytes& r, qint64 at)
{
    return QPointF(r.i32(at), r.i32(at + 4));
}

QRectF rectAt(const RecordBytes& r, qint64 at)
{
    // The edges are kept as stored, so right may be less than left and the width negative. Callers
    // that need an ordinary rectangle call normalized().
    const double l = r.i32(at), t = r.i32(at + 4), rt = r.i32(at + 8), b = r.i32(at + 12);
    return QRectF(QPointF(l, t), QPointF(rt, b));
}

QTransform xformAt(const RecordBytes& r, qint64 at)
{
    // The six floats are stored in the order QTransform takes them: the four matrix terms row by
    // row, then the x and y offsets.
    return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16), r.f32(at + 20));
}

// `count` points from `at`, 16 or 32 bits per coordinate; empty when the
// record is too short for them.
std::vector<QPointF> pointsAt(const RecordBytes& r, qint64 at, quint32 count, bool small)
{
    const qint64 step = small ? 4 : 8;
    std::vector<QPointF> points;
    // The count comes from the file, so it is checked against the record before reserve() uses it.
    // It is widened to 64 bits first, as a 32-bit product could wrap round to a small number and
    // pass.
    if (!r.has(at, qint64(count) * step))
        return points;
    points.reserve(count);
    for (quint32 i = 0; i < count; ++i, at += step)
        points.emplace_back(small ? QPointF(r.i16(at), r.i16(at + 2)) : pointAt(r, at));
    return points;
}

std::vector<std::vector<QPointF>> polyPointsAt(const RecordBytes& r, bool small)
{
    // The record holds the number of figures at 24, the point count of each from 32, and then all
    // the points end to end. With two figures of 3 and 4 small points, the points start at 32 + 8
    // = 40 and the second figure at 40 + 12 = 52.
    const quint32 polys = r.u32(24);
    std::vector<std::vector<QPointF>> result;
    if (!r.has(32, qint64(polys) * 4))
        return result;
    qint64 at = 32 + qint64(polys) * 4;
    const qint64 step = small ? 4 : 8;
    for (quint32 i = 0; i < polys; ++i) {
        const quint32 n = r.u32(32 + qint64(i) * 4);
        // One figure that does not fit drops the whole set, including the figures already read.
        if (!r.has(at, qint64(n) * step))
            return {};
        result.push_back(pointsAt(r, at, n, small));
        at += qint64(n) * step;
    }
    return result;
}

// RGNDATA: a header and the region's rectangles.
QPainterPath regionAt(const RecordBytes& r, qint64 at)
{
    QPainterPath path;
    const quint32 count = r.u32(at + 8);
    // The header takes 32 bytes and each rectangle 16. A count that does not fit the record gives
    // an empty path.
    if (!r.has(at + 32, qint64(count) * 16))
        return path;
    for (quint32 i = 0; i < count; ++i)
        path.addRect(rectAt(r, at + 32 + qint64(i) * 16).normalized());
    // Rectangles that meet are merged into one outline, so that an overlap does not become a hole
    // under the odd-even rule.
    return path.simplified();
}

gdi::Font fontAt(const RecordBytes& r, qint64 at)
{
    gdi::Font f;
    f.height = r.i32(at);
    f.width = r.i32(at + 4);
    f.escapement = r.i32(at + 8);
    f.weight = r.i32(at + 16);
    f.italic = r.u8(at + 20);
    f.underline = r.u8(at + 21);
    f.strikeOut = r.u8(at + 22);
    f.charset = r.u8(at + 23);
    // The face name is a field of 32 UTF-16 units; a name that fills it has no closing zero, so
    // the loop is bounded as well.
    for (int i = 0; i < 32; ++i) {
        const quint16 c = r.u16(at + 28 + 2 * i);
        if (c == 0)
            break;
        f.face.append(QChar(c));
    }
    return f;
}

QImage dibAt(const RecordBytes& r, qint64 offBmi, qint64 cbBmi, qint64 offBits, qint64 cbBits)
{
    // Both parts are located by offsets from the start of the record. If either is empty the
    // result is a null image, which callers must expect.
    const QByteArrayView bmi = r.slice(offBmi, cbBmi), bits = r.slice(offBits, cbBits);
    if (bmi.isEmpty() || bits.isEmpty())
        return {};
    return imageFromDib(bmi, bits);
}

void text(Player& p, const RecordBytes& r, bool wide)
{
    const QPointF reference = pointAt(r, 36);
    const quint32 n = r.u32(44), offString = r.u32(48), options = r.u32(52);
    const bool noRect = options & 0x100;
    // The rectangle takes the 16 bytes from 56 to 71. Without it the next field moves up, so the
    // offset of the advances is read at 56 and not at 72.
    const qint64 offDxAt = noRect ? 56 : 72;
    const quint32 offDx = r.u32(offDxAt);
    // The count is limited to about a million characters before anything is sized by it.
    if (n == 0 || n > 1u << 20)
        return;
    QString s;
    if (wide) {
        const QByteArrayView bytes = r.slice(offString, qint64(n) * 2);
        if (bytes.isEmpty())
            return;
        s.resize(qsizetype(n));
        for (quint32 i = 0; i < n; ++i)
            s[i] = QChar(r.u16(offString + 2 * qint64(i)));
    } else {
        const QByteArrayView bytes = r.slice(offString, n);
        if (bytes.isEmpty())
            return;
        s = fromWindows1252(bytes);
    }
    std::vector<double> dx;
    const bool pairs = options & 0x2000; // ETO_PDY: x and y advances
    // With pairs each entry is 8 bytes and only its first half, the x advance, is used. If the
    // array is absent or does not fit, `dx` stays empty and the text is still drawn.
    if (offDx && r.has(offDx, qint64(n) * (pairs ? 8 : 4))) {
        dx.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            dx.push_back(r.i32(offDx + qint64(i) * (pairs ? 8 : 4)));
    }
    std::optional<QRectF> rect;
    // The rectangle is passed on only when option bit 2 or 4 is set; otherwise its fields are
    // ignored.
    if (!noRect && (options & 6))
        rect = rectAt(r, 56);
    p.text(reference, s, dx, int(options), rect);
}

// clang-format off
void play(Player& p, const RecordBytes& r, quint32 type)
{
    // Offsets count from the start of the record, so the fields of a record begin at 8, after its
    // type and size. Types 85 to 91 are the forms of 2 to 8 with 16-bit points, which is what the
    // comparison in each of those cases tells the point readers.
    switch (type) {
    case 2: case 85: { // POLYBEZIER
        p.polyBezier(pointsAt(r, 28, r.u32(24), type == 85), false);
        break;
    }
    case 3: case 86: p.polygon({pointsAt(r, 28, r.u32(24), type == 86)}); break;
    case 4: case 87: p.polyline(pointsAt(r, 28, r.u32(24), type == 87), false); break;
    case 5: case 88: p.polyBezier(pointsAt(r, 28, r.u32(24), type == 88), true); break;
    case 6: case 89: p.polyline(pointsAt(r, 28, r.u32(24), type == 89), true); break;
    case 7: case 90:
        for (const auto& line : polyPointsAt(r, type == 90))
            p.polyline(line, false);
        break;
    case 8: case 91: p.polygon(polyPointsAt(r, type == 91)); break;
    // The origins, extents and world transform are written straight into the player's dc, and each
    // such write is followed by changed(). A new case that alters the mapping has to do the same.
    case 9: p.dc.windowExt = QSizeF(r.i32(8), r.i32(12)); p.changed(); break;
    case 10: p.dc.windowOrg = pointAt(r, 8); p.changed(); break;
    case 11: p.dc.viewportExt = QSizeF(r.i32(8), r.i32(12)); p.changed(); break;
    case 12: p.dc.viewportOrg = pointAt(r, 8); p.changed(); break;
    case 15: p.fillRect(QRectF(pointAt(r, 8), QSizeF(1, 1)), gdi::colorRef(r.u32(16))); break;
    case 17: p.setMapMode(r.i32(8)); break;
    case 18: p.dc.bkOpaque = r.u32(8) == 2; p.changed(); break;
    case 19: p.dc.fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case 21: p.dc.stretchMode = int(r.u32(8)); break;
    case 22: p.dc.textAlign = int(r.u32(8)); break;
    case 24: p.dc.textColour = gdi::colorRef(r.u32(8)); break;
    case 25: p.dc.bkColour = gdi::colorRef(r.u32(8)); p.changed(); break;
    case 27: p.moveTo(pointAt(r, 8)); break;
    case 29: p.excludeClip(rectAt(r, 8)); break;
    case 30: p.intersectClip(rectAt(r, 8)); break;
    case 31: case 32: { // SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX
        const qint32 xn = r.i32(8), xd = r.i32(12), yn = r.i32(16), yd = r.i32(20);
        // A zero denominator leaves the extent as it was. Otherwise the extent is scaled in
        // floating point: a width of 300 with 1 over 3 becomes 100.
        if (xd == 0 || yd == 0)
            break;
        QSizeF& ext = type == 31 ? p.dc.viewportExt : p.dc.windowExt;
        ext = QSizeF(ext.width() * xn / xd, ext.height() * yn / yd);
        p.changed();
        break;
    }
    case 33: p.saveDc(); break;
    case 34: p.restoreDc(r.i32(8)); break;
    case 35: p.dc.world = xformAt(r, 8); p.changed(); break;
    case 36: {
        const QTransform x = xformAt(r, 8);
        // The mode follows the 24 bytes of the matrix. Qt applies the left factor first, so mode 2
        // puts the new transform before the current one and mode 3 puts it after; 1 resets to
        // identity and 4 replaces.
        switch (r.u32(32)) {
        case 1: p.dc.world = QTransform(); break;
        case 2: p.dc.world = x * p.dc.world; break;
        case 3: p.dc.world = p.dc.world * x; break;
        case 4: p.dc.world = x; break;
        default: break;
        }
        p.changed();
        break;
    }
    case 37: {
        const quint32 h = r.u32(8);
        // The top bit marks a stock object, numbered by the remaining bits. Other values are
        // indexes of objects that earlier records created.
        if (h & 0x80000000u)
            p.selectStockObject(h & 0x7FFFFFFFu);
        else
            p.selectObject(h);
        break;
    }
    case 38: { // CREATEPEN: width 0 is one pixel wide; -2^31 has no int magnitude
        const qint32 width = r.i32(16);
        p.putObject(r.u32(8), {gdi::Object::PenObject,
                               {int(r.u32(12)), std::abs(double(width)), width == 0, gdi::colorRef(r.u32(24))},
                               {}, {}});
        break;
    }
    case 95: { // EXTCREATEPEN
        const quint32 style = r.u32(28);
        // A pen without any geometric type bit gets the same flag that a width of 0 gives in the
        // CREATEPEN case above.
        const bool geometric = (style & 0xF0000) != 0;
        gdi::Pen pen{int(style), double(r.u32(32)), !geometric, gdi::colorRef(r.u32(40))};
        if (r.u32(36) == 1) // a null brush draws nothing
            pen.style = 5;
        p.putObject(r.u32(8), {gdi::Object::PenObject, pen, {}, {}});
        break;
    }
    case 39:
        // The record stores the colour at 16 before the value at 20, while the brush takes them
        // the other way round, so the offsets are out of order on purpose.
        p.putObject(r.u32(8), {gdi::Object::BrushObject, {},
                               {int(r.u32(12)), int(r.u32(20)), gdi::colorRef(r.u32(16)), {}}, {}});
        break;
    case 93: case 94: { // CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT
        const QImage pattern = dibAt(r, r.u32(16), r.u32(20), r.u32(24), r.u32(28));
        p.putObject(r.u32(8), {gdi::Object::BrushObject, {}, {3, 0, Qt::black, pattern}, {}});
        break;
    }
    case 82: p.putObject(r.u32(8), {gdi::Object::FontObject, {}, {}, fontAt(r, 12)}); break;
    // The object has no pen, brush or font, but its index is still filled, so that later records
    // can refer to it.
    case 49: p.putObject(r.u32(8), {gdi::Object::Other, {}, {}, {}}); break;
    case 40: p.deleteObject(r.u32(8)); break;
    case 42: p.ellipse(rectAt(r, 8)); break;
    case 43: p.rectangle(rectAt(r, 8)); break;
    case 44: p.roundRect(rectAt(r, 8), QSizeF(r.i32(24), r.i32(28))); break;
    case 45: p.arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), Player::ArcKind::Arc); break;
    case 46: p.arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), Player::ArcKind::Chord); break;
    case 47: p.arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), Player::ArcKind::Pie); break;
    case 55: p.arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), Player::ArcKind::ArcTo); break;
    case 54: p.lineTo(pointAt(r, 8)); break;
    case 57: p.dc.clockwiseArcs = r.u32(8) == 2; break;
    case 59: p.beginPath(); break;
    case 60: p.endPath(); break;
    // The two arguments are fill and stroke, in that order.
    case 61: p.closeFigure(); break;
    case 62: p.drawPath(true, false); break;
    case 63: p.drawPath(true, true); break;
    case 64: p.drawPath(false, true); break;
    case 67: p.clipToPath(); break;
    case 68: p.beginPath(); p.endPath(); break;
    // The path is abandoned by beginning a new one and ending it at once, with nothing in it.
    case 75: { // EXTSELECTCLIPRGN
        const quint32 bytes = r.u32(8), mode = r.u32(12);
        // Mode 5 without region data removes the clip. This has to be tested first, because the
        // next branch also accepts mode 5 and would read a region that is not there.
        if (mode == 5 && bytes == 0)
            p.setDeviceClip(std::nullopt);
        else if (mode == 5 || mode == 1)
            p.setDeviceClip(regionAt(r, 16));
        break;
    }
    case 71: { // FILLRGN with a brush of its own
        // The brush is chosen through the same selection as in case 37, which replaces the current
        // one. A copy is therefore kept and put back, so that later records still draw with their
        // own brush.
        const gdi::Brush kept = p.dc.brush;
        const quint32 h = r.u32(28);
        if (h & 0x80000000u)
            p.selectStockObject(h & 0x7FFFFFFFu);
        else
            p.selectObject(h);
        p.fillPath(regionAt(r, 32), false);
        p.dc.brush = kept;
        break;
    }
    case 74: p.fillPath(regionAt(r, 28), false); break;
    case 83: case 84: text(p, r, type == 84); break;
    case 76: case 77: { // BITBLT, STRETCHBLT
        const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        const quint32 rop = r.u32(40);
        if (r.u32(88) == 0) { // no source: a pattern or constant fill
            p.image(dest, QImage(), QRectF(), rop);
            break;
        }
        const QImage image = dibAt(r, r.u32(84), r.u32(88), r.u32(92), r.u32(96));
        // Only STRETCHBLT stores a source size; BITBLT copies at the size of the destination.
        const QSizeF srcSize = type == 77 ? QSizeF(r.i32(100), r.i32(104)) : dest.size();
        p.image(dest, image, QRectF(QPointF(r.i32(44), r.i32(48)), srcSize), rop);
        break;
    }
    case 81: { // STRETCHDIBITS
        const QImage image = dibAt(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60));
        if (image.isNull())
            break;
        const QRectF src = dibSourceRect(r.slice(r.u32(48), 12), image, QRectF(r.i32(32), r.i32(36), r.i32(40), r.i32(44)));
        p.image(QRectF(r.i32(24), r.i32(28), r.i32(72), r.i32(76)), image, src, r.u32(68));
        break;
    }
    case 80: { // SETDIBITSTODEVICE
        const QImage image = dibAt(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60));
        if (image.isNull())
            break;
        const QRectF src = dibSourceRect(r.slice(r.u32(48), 12), image, QRectF(r.i32(32), r.i32(36), r.i32(40), r.i32(44)));
        // The record gives only a corner for the destination, so the size of the source is used
        // and nothing is scaled.
        p.image(QRectF(QPointF(r.i32(24), r.i32(28)), src.size()), image, src, 0x00CC0020);
        break;
    }
    default: break; // other records change nothing that shows
    }
}
// clang-format on

} // namespace

LoadedPicture decodeEmf(QByteArrayView data, const QSize& target)
{
    const RecordBytes header{data};
    const QString damaged = checkRecords(data);
    if (!damaged.isEmpty())
        return failure(damaged);
    // The fields read below reach up to byte 87, so the first record must be at least 88 bytes
    // long for them to belong to it.
    if (header.u32(4) < 88)
        return failure(QStringLiteral("The EMF file is damaged"));

    // Pixels per millimetre, taken as 96 dpi unless the header gives a usable device size: 1920
    // pixels over 480 mm make 4.
    QSizeF perMm(96 / 25.4, 96 / 25.4);
    const double devW = header.i32(72), devH = header.i32(76), mmW = header.i32(80), mmH = header.i32(84);
    if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0)
        perMm = QSizeF(devW / mmW, devH / mmH);
    // The frame (hundredths of a millimetre) is the picture's extent; the
    // bounds in device pixels stand in when it is missing.
    QRectF frame = rectAt(header, 24).normalized();
    // Hundredths of a millimetre become device pixels: a frame width of 10000 (100 mm) at 4 pixels
    // per millimetre is 400.
    frame = QRectF(frame.left() * perMm.width() / 100, frame.top() * perMm.height() / 100,
                   frame.width() * perMm.width() / 100, frame.height() * perMm.height() / 100);
    if (!(frame.width() > 0 && frame.height() > 0)) {
        const QRectF bounds = rectAt(header, 8); // inclusive; right < left when empty
        // Both edges count as inside, so bounds from 0 to 99 have a width of 99 here and cover 100
        // pixels.
        if (bounds.width() >= 0 && bounds.height() >= 0)
            frame = bounds.adjusted(0, 0, 1, 1);
    }
    if (!(frame.width() > 0 && frame.height() > 0))
        return failure(QStringLiteral("The EMF picture has no size"));
    // Device pixels go back to millimetres and then to 96 dpi, rounded up: 400 / 4 * 96 / 25.4 is
    // 377.95, so 378.
    const double naturalW = std::ceil(frame.width() / perMm.width() * 96 / 25.4);
    const double naturalH = std::ceil(frame.height() / perMm.height() * 96 / 25.4);
    // The limit is tested on the doubles, because converting one that does not fit an int is
    // undefined.
    if (!(naturalW < 1e6 && naturalH < 1e6))
        return failure(QStringLiteral("The EMF picture is too large"));
    const QSize natural(std::max(1, int(naturalW)), std::max(1, int(naturalH)));
    return renderMetafile(natural, target, frame, perMm, [&](Player& player) {
        // The header's object count sizes the table before any record can create or select an
        // object.
        player.resizeObjects(header.u16(56));
        qsizetype pos = 0;
        while (pos + 8 <= data.size()) {
            // `header` spans the whole file and not just the first record, so it can read the type
            // and size at any position. The first record is played too and falls to the default
            // case.
            const quint32 type = header.u32(pos), size = header.u32(pos + 4);
            if (type == kEmrEof)
                break;
            play(player, RecordBytes{data.sliced(pos, size)}, type);
            pos += size;
        }
    });
}

} // namespace pictures
