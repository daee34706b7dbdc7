// Minimal EMF and WMF writers that build the metafile pictures the tests read.
#include "metafilewriter.h"

#include <cstring>

namespace fixtures {

// Assembles EMF and WMF files byte by byte, low byte first. Params collects the fields of a record
// through chained calls, add() puts the record's size and type in front and appends it, and
// finish() adds the closing record and the totals known only then. The EMF header is written at
// the start and patched at the end, while the WMF headers are put in front last. Both finish()
// functions append to the writer's own data, so call them once, after the last record.
Params& Params::u8(int v)
{
    b.append(char(v & 0xFF));
    return *this;
}
Params& Params::u16(int v)
{
    return u8(v).u8(v >> 8);
}
Params& Params::u32(quint32 v)
{
    return u16(int(v & 0xFFFF)).u16(int(v >> 16));
}
Params& Params::f32(float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}
Params& Params::bytes(const QByteArray& data)
{
    b.append(data);
    return *this;
}
Params& Params::utf16(const QString& text)
{
    for (QChar c : text)
        u16(c.unicode());
    return *this;
}
Params& Params::pad4()
{
    while (b.size() % 4)
        u8(0);
    return *this;
}

QByteArray dibHeader(const QImage& image)
{
    Params p;
    p.u32(40).i32(image.width()).i32(image.height()).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    return p.b;
}

QByteArray dibRows(const QImage& image)
{
    Params p;
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            p.u8(qBlue(c)).u8(qGreen(c)).u8(qRed(c));
        }
        // Each row is padded to four bytes: 3 pixels take 9 bytes and 3 zeros.
        p.pad4();
    }
    return p.b;
}

EmfWriter::EmfWriter(QRect frame, QSize devicePixels, QSize deviceMm)
{
    Params h;
    h.u32(1).u32(88);
    h.rect(0, 0, devicePixels.width() - 1, devicePixels.height() - 1);
    h.rect(frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height());
    h.u32(0x464D4520).u32(0x10000).u32(0).u32(0).u16(0).u16(0).u32(0).u32(0).u32(0);
    h.i32(devicePixels.width()).i32(devicePixels.height()).i32(deviceMm.width()).i32(deviceMm.height());
    data_ = h.b;
}

void EmfWriter::add(quint32 type, const Params& params)
{
    Params r;
    r.u32(type).u32(quint32(8 + params.b.size())).bytes(params.b);
    data_ += r.b;
    ++records_;
}

void EmfWriter::extTextOutW(QPoint at, const QString& text, const QList<int>& dx)
{
    const quint32 stringAt = 76;
    // Offsets count from the start of the record, with its 8 bytes of type and size, and the fixed
    // fields end at 76. The text is rounded up to four bytes: 3 characters take 6 bytes, padded to
    // 8, so dx starts at 84.
    const quint32 dxAt = stringAt + quint32((text.size() * 2 + 3) / 4 * 4);
    Params p;
    p.rect(0, 0, -1, -1).u32(1).f32(1).f32(1);
    p.i32(at.x()).i32(at.y()).u32(quint32(text.size())).u32(stringAt).u32(0).rect(0, 0, -1, -1);
    p.u32(dx.isEmpty() ? 0 : dxAt);
    p.utf16(text).pad4();
    for (int d : dx)
        p.i32(d);
    add(84, p);
}

void EmfWriter::stretchDiBits(QRect dest, const QImage& image)
{
    const QByteArray bmi = dibHeader(image), bits = dibRows(image);
    // The fixed fields end at 80 here, so the 40-byte bitmap header puts the rows at 120.
    const quint32 offBmi = 80, offBits = offBmi + quint32(bmi.size());
    Params p;
    p.rect(dest.left(), dest.top(), dest.right(), dest.bottom());
    p.i32(dest.x()).i32(dest.y()).i32(0).i32(0).i32(image.width()).i32(image.height());
    p.u32(offBmi).u32(quint32(bmi.size())).u32(offBits).u32(quint32(bits.size()));
    p.u32(0).u32(0x00CC0020).i32(dest.width()).i32(dest.height());
    p.bytes(bmi).bytes(bits).pad4();
    add(81, p);
}

QByteArray EmfWriter::finish(quint16 handles)
{
    // Added before the copy is taken, so that the byte total and the record count, which starts at
    // 1 for the header, include it.
    add(14, Params().u32(0).u32(16).u32(20));
    QByteArray out = data_;
    const auto put = [&out](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char(v >> (8 * i));
    };
    put(48, quint32(out.size()));
    put(52, records_);
    out[56] = char(handles & 0xFF);
    out[57] = char(handles >> 8);
    return out;
}

QByteArray emfTurnedText(qint32 escapement)
{
    EmfWriter w(QRect(0, 0, 20000, 10000), QSize(1000, 500), QSize(200, 100));
    Params font;
    font.u32(1).i32(-40).i32(0).i32(escapement).i32(0).i32(400).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    font.utf16(QStringLiteral("DejaVu Sans"));
    // The font structure takes 92 bytes after the 4-byte handle, however long the face name is;
    // these 11 characters leave 42 bytes to fill.
    while (font.b.size() < 4 + 92)
        font.u8(0);
    w.add(82, font);
    w.add(37, Params().u32(1));
    w.add(18, Params().u32(1)); // transparent text background
    w.extTextOutW(QPoint(500, 250), QStringLiteral("HHHH"));
    return w.finish();
}

QByteArray emfLineWithPen(qint32 width)
{
    EmfWriter w(QRect(0, 0, 20000, 10000), QSize(1000, 500), QSize(200, 100));
    w.add(38, Params().u32(1).u32(0).i32(width).i32(0).u32(0));
    w.add(37, Params().u32(1));
    w.add(27, Params().i32(100).i32(250));
    w.add(54, Params().i32(900).i32(250));
    return w.finish();
}

WmfWriter::WmfWriter(QRect box, int unitsPerInch, bool placeable)
    : box_(box), unitsPerInch_(unitsPerInch), placeable_(placeable)
{
}

void WmfWriter::add(quint16 function, const Params& params)
{
    Params r;
    // Sizes count in 16-bit words: two for the size itself, one for the function, then the
    // parameters rounded up. 5 parameter bytes give 6 words, which is 11 bytes and one of padding.
    const quint32 words = quint32(3 + (params.b.size() + 1) / 2);
    r.u32(words).u16(function).bytes(params.b);
    if (r.b.size() % 2)
        r.u8(0);
    records_ += r.b;
    maxRecord_ = std::max(maxRecord_, words);
}

QByteArray WmfWriter::finish(quint16 objects)
{
    add(0);
    Params f;
    if (placeable_) {
        Params h;
        h.u32(0x9AC6CDD7).u16(0).i16(box_.left()).i16(box_.top()).i16(box_.right() + 1).i16(box_.bottom() + 1);
        h.u16(unitsPerInch_).u32(0);
        quint16 sum = 0;
        // The checksum is the XOR of the ten words written so far, so it has to be computed after
        // the other header fields.
        for (int i = 0; i < 10; ++i)
            sum ^= quint16(uchar(h.b[2 * i]) | uchar(h.b[2 * i + 1]) << 8);
        h.u16(sum);
        f.bytes(h.b);
    }
    // The length, in words, covers this 9-word header and the records but not the placeable header
    // in front.
    f.u16(1).u16(9).u16(0x300).u32(quint32(9 + records_.size() / 2)).u16(objects).u32(maxRecord_).u16(0);
    return f.b + records_;
}

} // namespace fixtures
