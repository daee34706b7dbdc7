// Test pictures made on the spot: JPEG, BMP and ICO writers, and colour comparisons.
#include "picturefixtures.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace fixtures {

// Makes pictures with known content and packs them into JPEG, BMP and ICO data in memory.
// quadrants() and noisy() paint sources, the encoders convert a source to a fixed pixel format and
// write the chosen variant, and quadrantColour(), near() and meanDifference() measure pictures and
// colours. The BMP and ICO code writes its headers itself through a little-endian byte collector,
// building the picture data first because the headers carry its size. JPEG goes through libjpeg,
// and withJpegSize() can then change the size its header states.
QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    const int hw = width / 2, hh = height / 2;
    p.fillRect(0, 0, hw, hh, Qt::red);
    p.fillRect(hw, 0, width - hw, hh, Qt::green);
    p.fillRect(0, hh, hw, height - hh, Qt::blue);
    p.fillRect(hw, hh, width - hw, height - hh, Qt::white);
    return image;
}

// One offset from -24 to 23 shifts all three channels of a pixel together. The same size and seed
// give the same picture.
QImage noisy(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(48)) - 24;
            line[x] = qRgb(std::clamp(x * 255 / width + n, 0, 255), std::clamp(y * 255 / height + n, 0, 255),
                           std::clamp((x + y) * 127 / (width + height) + 64 + n, 0, 255));
        }
    }
    return image;
}

double meanDifference(const QImage& a, const QImage& b)
{
    Q_ASSERT(a.size() == b.size());
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return double(total) / (3.0 * a.width() * a.height());
}

// Samples the middle of a quadrant, away from edges that lossy coding can blur. The low bit picks
// the column and the next one the row, matching quadrants(): 0 is red, 1 green, 2 blue, 3 white.
// In a 100 x 60 picture quadrant 1 is read at (75, 15).
QColor quadrantColour(const QImage& image, int quadrant)
{
    const int x = (quadrant % 2 ? 3 : 1) * image.width() / 4;
    const int y = (quadrant / 2 ? 3 : 1) * image.height() / 4;
    return image.pixelColor(x, y);
}

bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The payload of an APP1 marker, holding the orientation and nothing else. The literals are
// appended with explicit lengths because they contain zeros, which would otherwise end them early.
static QByteArray exifBlock(int orientation)
{
    QByteArray b("Exif\0\0", 6);
    const auto u16 = [&b](int v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) { u16(int(v & 0xFFFF)); u16(int(v >> 16)); };
    b.append("II*\0", 4);
    u32(8);      // first directory right after the TIFF header
    u16(1);      // one entry
    u16(0x0112); // Orientation
    u16(3);      // SHORT
    u32(1);      // one value
    u16(orientation);
    u16(0);
    u32(0); // no next directory
    return b;
}

QByteArray jpeg(const QImage& source, const JpegOptions& o)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // libjpeg allocates this buffer and leaves freeing it to the caller; pointer and size are
    // final only after jpeg_finish_compress().
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = JDIMENSION(image.width());
    c.image_height = JDIMENSION(image.height());
    switch (o.space) {
    case JpegOptions::Rgb:
        c.in_color_space = JCS_RGB;
        c.input_components = 3;
        break;
    case JpegOptions::Grey:
        c.in_color_space = JCS_GRAYSCALE;
        c.input_components = 1;
        break;
    case JpegOptions::Cmyk:
    case JpegOptions::Ycck:
        c.in_color_space = JCS_CMYK;
        c.input_components = 4;
        break;
    }
    // Needs in_color_space, set above, and picks the stored colour space from it. CMYK input stays
    // CMYK, so YCCK has to be asked for afterwards.
    jpeg_set_defaults(&c);
    if (o.space == JpegOptions::Ycck)
        jpeg_set_colorspace(&c, JCS_YCCK);
    jpeg_set_quality(&c, o.quality, TRUE);
    // Has to follow the calls that choose the colour space, since they reset the sampling factors.
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1; // crisp quadrant edges
    if (o.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    // libjpeg takes extra markers only between the start and the first row. Orientation 0 writes
    // none.
    if (o.orientation) {
        const QByteArray exif = exifBlock(o.orientation);
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()),
                          unsigned(exif.size()));
    }
    std::vector<unsigned char> row(std::size_t(image.width()) * 4);
    while (c.next_scanline < c.image_height) {
        const uchar* src = image.constScanLine(int(c.next_scanline));
        for (int x = 0; x < image.width(); ++x) {
            const int r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
            if (o.space == JpegOptions::Rgb) {
                row[3 * x] = uchar(r), row[3 * x + 1] = uchar(g), row[3 * x + 2] = uchar(b);
            } else if (o.space == JpegOptions::Grey) {
                row[x] = uchar(qGray(r, g, b));
            } else {
                // Stored inverted, as Adobe's encoders do (the Adobe marker
                // that libjpeg writes for CMYK says so).
                const int k = 255 - std::max({r, g, b});
                // The black part is taken out of each ink. RGB (128, 0, 0) has k = 127 and inks 0,
                // 255, 255, stored as 255, 0, 0 and 128 for black. Pure black has k = 255, where
                // the division would be by zero.
                const auto ink = [k](int v) { return k == 255 ? 0 : (255 - v - k) * 255 / (255 - k); };
                row[4 * x] = uchar(255 - ink(r));
                row[4 * x + 1] = uchar(255 - ink(g));
                row[4 * x + 2] = uchar(255 - ink(b));
                row[4 * x + 3] = uchar(255 - k);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray result(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return result;
}

// Changes only the size in the frame header; the coded picture stays as it was. The search starts
// after the two-byte start marker and stops at the first FF C0 (baseline) or FF C2 (progressive).
// Marker, length and precision take five bytes, then come height and width, high byte first.
// Without such a marker the data comes back unchanged.
QByteArray withJpegSize(QByteArray data, int width, int height)
{
    for (qsizetype i = 2; i + 9 < data.size(); ++i) {
        const uchar m = uchar(data[i + 1]);
        if (uchar(data[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
            data[i + 5] = char(height >> 8), data[i + 6] = char(height & 0xFF);
            data[i + 7] = char(width >> 8), data[i + 8] = char(width & 0xFF);
            break;
        }
    }
    return data;
}

namespace {
struct Writer {
    QByteArray b;
    void u8(int v) { b.append(char(v)); }
    void u16(int v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(quint32 v)
    {
        u16(int(v & 0xFFFF));
        u16(int(v >> 16));
    }
    void pad4()
    {
        while (b.size() % 4)
            u8(0);
    }
};

// Run-length codes for one row of palette indices (RLE8, or RLE4 with two
// indices per byte), runs only, followed by an end-of-line code.
void rleRow(Writer& w, const std::vector<int>& idx, bool four)
{
    for (std::size_t x = 0; x < idx.size();) {
        std::size_t n = 1;
        // A run's length is one byte, so 300 equal pixels become runs of 255 and 45.
        while (x + n < idx.size() && idx[x + n] == idx[x] && n < 255)
            ++n;
        w.u8(int(n));
        // An RLE4 run alternates between the two halves of this byte, so a run of one index needs
        // it in both: index 5 gives 55 hex.
        w.u8(four ? (idx[x] << 4 | idx[x]) : idx[x]);
        x += n;
    }
    w.u8(0);
    w.u8(0);
}
} // namespace

// An 8-bit channel value in the bits of `mask`, keeping its top bits.
static quint32 maskedChannel(int value, quint32 mask)
{
    // The mask has to be one unbroken, non-empty group of at most 8 bits. For 0x07E0 the shift is
    // 5 and the width 6, so 255 becomes 63 and then 0x07E0.
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask >> shift);
    return (quint32(value) >> (8 - width)) << shift;
}

// Builds palette and indices, then pixel data, info header and file header, as the later parts
// need the sizes of the earlier ones. Run-length coding needs 4 or 8 bits, and a picture with a
// palette must not have more than 2 to the power of bits colours.
QByteArray bmp(const QImage& source, const BmpOptions& o)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    QList<QRgb> palette;
    std::vector<std::vector<int>> indices(static_cast<std::size_t>(h), std::vector<int>(static_cast<std::size_t>(w)));
    if (o.bits <= 8) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = image.pixel(x, y) | 0xFF000000u;
                qsizetype i = palette.indexOf(c);
                if (i < 0) {
                    palette.append(c);
                    i = palette.size() - 1;
                }
                indices[std::size_t(y)][std::size_t(x)] = int(i);
            }
        // Filled up to the full table, because the 12-byte header has no field for a colour count.
        while (palette.size() < (1 << o.bits))
            palette.append(0xFF000000u);
    }
    Writer px; // pixel data
    const int compression = !o.rle ? 0 : o.bits == 8 ? 1
                                                     : 2;
    for (int r = 0; r < h; ++r) {
        const int y = o.topDown ? r : h - 1 - r;
        const auto& idx = indices[std::size_t(y)];
        if (o.rle) {
            rleRow(px, idx, o.bits == 4);
            continue;
        }
        const qsizetype start = px.b.size();
        if (o.bits <= 8) {
            // The leftmost pixel lands in the high bits. At 4 bits the indices 1, 2, 3 give the
            // bytes 12 and 30 hex, the last one shifted left to fill it, and then two zeros of row
            // padding.
            int acc = 0, nbits = 0;
            for (int x = 0; x < w; ++x) {
                acc = acc << o.bits | idx[std::size_t(x)];
                nbits += o.bits;
                if (nbits == 8) {
                    px.u8(acc);
                    acc = nbits = 0;
                }
            }
            if (nbits)
                px.u8(acc << (8 - nbits));
        } else {
            for (int x = 0; x < w; ++x) {
                const QRgb c = image.pixel(x, y);
                if (o.bits == 16 && o.masks[0] != 0)
                    px.u16(int(maskedChannel(qRed(c), o.masks[0]) | maskedChannel(qGreen(c), o.masks[1])
                               | maskedChannel(qBlue(c), o.masks[2])));
                else if (o.bits == 16)
                    px.u16((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3);
                else if (o.bits == 24)
                    px.u8(qBlue(c)), px.u8(qGreen(c)), px.u8(qRed(c));
                else
                    px.u32(c);
            }
        }
        while ((px.b.size() - start) % 4)
            px.u8(0);
    }
    // This pair closes the whole bitmap, after the two zeros that ended the last row.
    if (o.rle)
        px.u8(0), px.u8(1);

    Writer info;
    if (o.os2) {
        info.u32(12);
        info.u16(w);
        info.u16(h);
        info.u16(1);
        info.u16(o.bits);
        for (QRgb c : palette)
            info.u8(qBlue(c)), info.u8(qGreen(c)), info.u8(qRed(c));
    } else {
        const bool masked = o.bits == 16 && o.masks[0] != 0;
        info.u32(masked && o.v5 ? 124 : 40);
        info.u32(quint32(w));
        info.u32(quint32(o.topDown ? -h : h));
        info.u16(1);
        info.u16(o.bits);
        info.u32(masked ? 3u : quint32(compression));
        info.u32(quint32(px.b.size()));
        info.u32(2835);
        info.u32(2835);
        info.u32(quint32(palette.size()));
        info.u32(0);
        if (masked) {
            // The masks are fields of the 124-byte header, but follow the 40-byte one as separate
            // data; the bytes written are the same in both cases.
            for (quint32 m : o.masks)
                info.u32(m);
            if (o.v5) { // no alpha mask, then colour space data up to 124 bytes
                info.u32(0);
                while (info.b.size() < 124)
                    info.u8(0);
            }
        }
        for (QRgb c : palette)
            info.u32(c & 0xFFFFFFu);
    }
    Writer file;
    file.u8('B');
    file.u8('M');
    file.u32(quint32(14 + info.b.size() + px.b.size()));
    file.u32(0);
    file.u32(quint32(14 + info.b.size()));
    return file.b + info.b + px.b;
}

QByteArray ico(const QList<IcoEntry>& entries)
{
    QList<QByteArray> payloads;
    for (const IcoEntry& e : entries) {
        if (e.png) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            e.image.save(&buffer, "PNG");
            payloads.append(png);
            continue;
        }
        const QImage img = e.image.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width(), h = img.height();
        Writer d;
        d.u32(40);
        d.u32(quint32(w));
        // Twice the height, because the colour rows and the mask rows after them count as one
        // bitmap.
        d.u32(quint32(2 * h));
        d.u16(1);
        d.u16(32);
        for (int i = 0; i < 6; ++i)
            d.u32(0);
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x)
                d.u32(img.pixel(x, y));
        // One bit per pixel, rounded up to four bytes: 16 pixels take 4 bytes a row and 33 take 8.
        // An all-zero mask hides nothing, which leaves transparency to the alpha values.
        const int maskRow = ((w + 31) / 32) * 4;
        d.b.append(QByteArray(maskRow * h, '\0'));
        payloads.append(d.b);
    }
    Writer f;
    f.u16(0);
    f.u16(1);
    f.u16(int(entries.size()));
    // The first payload follows the 6-byte header and 16 bytes per entry, so it is at 38 for two
    // entries. The payloads have to be appended in the order of the directory for the offsets to
    // hold.
    quint32 offset = quint32(6 + 16 * entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QSize s = entries[i].image.size();
        // One byte can't hold 256, so the format uses 0 for it.
        f.u8(s.width() >= 256 ? 0 : s.width());
        f.u8(s.height() >= 256 ? 0 : s.height());
        f.u8(0);
        f.u8(0);
        f.u16(1);
        f.u16(32);
        f.u32(quint32(payloads[i].size()));
        f.u32(offset);
        offset += quint32(payloads[i].size());
    }
    for (const QByteArray& p : payloads)
        f.b += p;
    return f.b;
}

// Opening empties an existing file first, and a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace fixtures
