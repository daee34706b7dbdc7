// BMP and ICO pictures through Qt's own readers, with the format forced by
// the extension and the file checked for completeness first (Qt's BMP
// reader leaves missing rows black and calls the picture good).
#include "pictures/picturedecoders.h"

#include <QBuffer>
#include <QImageReader>

#include <mutex>

namespace pictures {
namespace {

quint32 u32(QByteArrayView d, qsizetype at)
{
    // A read past the end gives 0 instead of failing, so callers may probe fields of short data
    // and must refuse zero themselves where it matters.
    if (at < 0 || at + 4 > d.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(d.data()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 u16(QByteArrayView d, qsizetype at)
{
    if (at < 0 || at + 2 > d.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(d.data()) + at;
    return quint16(p[0] | p[1] << 8);
}

// Big-endian, unlike u32, for the sizes in PNG icon entries.
quint32 be32(QByteArrayView d, qsizetype at)
{
    if (at < 0 || at + 4 > d.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(d.data()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

void raiseAllocationLimit()
{
    // The limit is shared by the whole process while decoders may run on several threads, so it is
    // set exactly once.
    static std::once_flag once;
    std::call_once(once, [] {
        const qint64 bytes = kMaxPicturePixels * 4;
        // Qt takes the limit in whole megabytes. Rounding up matters: 400,000,000 bytes are about
        // 381.5, and 381 would refuse the largest picture allowed.
        QImageReader::setAllocationLimit(int((bytes + (1 << 20) - 1) >> 20));
    });
}

// Reads one image with the format forced: no guessing from the content.
QImage readForced(QByteArrayView data, const char* format, int index, QString* error)
{
    raiseAllocationLimit();
    // This wraps the caller's bytes without copying them, so `data` must stay alive until the read
    // is done.
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    if (index > 0 && !reader.jumpToImage(index)) {
        *error = QStringLiteral("The icon entry cannot be read");
        return {};
    }
    const QSize size = reader.size();
    // Checked before read(), which is where the pixels get allocated. A reader that cannot tell
    // its size goes on to read() under the allocation limit.
    if (size.isValid() && tooManyPixels(size.width(), size.height())) {
        *error = QStringLiteral("The picture is too large (%1 x %2 pixels)").arg(size.width()).arg(size.height());
        return {};
    }
    QImage image = reader.read();
    if (image.isNull())
        *error = reader.errorString();
    return image;
}

// Size of a DIB's info header plus its colour table and bit masks.
qsizetype dibHeaderBytes(QByteArrayView dib)
{
    const quint32 headerSize = u32(dib, 0);
    if (headerSize == 12) { // OS/2 core header: three-byte palette entries
        const int bits = u16(dib, 10);
        // An 8-bit bitmap gives 12 + 3 * 256 = 780 bytes, a 24-bit one just 12.
        return 12 + (bits <= 8 ? 3 * (qsizetype(1) << bits) : 0);
    }
    // -1 marks a header that cannot be measured, and callers must test for it before using the
    // size as an offset.
    if (headerSize < 40 || headerSize > 1024)
        return -1;
    const int bits = u16(dib, 14);
    const quint32 compression = u32(dib, 16);
    quint32 colours = u32(dib, 32);
    // A count of zero stands for the full palette, and one too large is cut to it: 4 bits give 16
    // colours. Testing the depth first keeps the shift in range.
    if (bits <= 8 && (colours == 0 || colours > (1u << bits)))
        colours = 1u << bits;
    if (bits > 8 && colours > 256)
        return -1;
    qsizetype size = headerSize + 4 * qsizetype(colours);
    // Only the 40-byte header has its masks after it, three or four of four bytes each. Longer
    // headers already count them in their own size.
    if (headerSize == 40 && (compression == 3 || compression == 6))
        size += compression == 3 ? 12 : 16;
    return size;
}

} // namespace

QString bmpCompleteness(QByteArrayView d)
{
    const QString truncated = QStringLiteral("The BMP file is truncated");
    // 26 bytes are the 14-byte file header plus the smallest info header, so the fields of that
    // header can be read below.
    if (d.size() < 26)
        return truncated;
    const quint32 offBits = u32(d, 10);
    const quint32 headerSize = u32(d, 14);
    qint64 width, height;
    int bits;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = u16(d, 18);
        height = qint16(u16(d, 20));
        bits = u16(d, 24);
    } else if (headerSize >= 40) {
        if (d.size() < 14 + 40)
            return truncated;
        width = qint32(u32(d, 18));
        height = qint32(u32(d, 22));
        bits = u16(d, 28);
        compression = u32(d, 30);
    } else {
        return QStringLiteral("The BMP file has an unknown header");
    }
    // A negative height marks rows stored top-down. In 64 bits even -2147483648 can be negated
    // without overflow.
    if (height < 0)
        height = -height;
    if (width <= 0 || height <= 0)
        return QStringLiteral("The BMP picture has no pixels");
    if (tooManyPixels(width, height))
        return QStringLiteral("The BMP picture is too large (%1 x %2 pixels)").arg(width).arg(height);
    if (offBits >= quint64(d.size()))
        return truncated;
    if (compression == 1 || compression == 2) {
        // Follow the run-length codes to the end-of-bitmap code.
        const bool rle8 = compression == 1;
        qsizetype pos = offBits;
        while (pos + 2 <= d.size()) {
            const uchar count = uchar(d[pos]), code = uchar(d[pos + 1]);
            pos += 2;
            // A run (count above zero) and an end of line (0, 0) are both just these two bytes, so
            // nothing more is skipped.
            if (count != 0 || code == 0)
                continue;
            if (code == 1)
                return {};
            if (code == 2) {
                // A move code is followed by two bytes, the offsets right and down.
                pos += 2;
                continue;
            }
            // Literal pixels: one byte each in RLE8, two pixels to a byte in RLE4, padded to an
            // even length. Code 5 skips 6 bytes in RLE8, and in RLE4 3 bytes padded to 4. A skip
            // beyond the data ends the loop as truncated.
            qsizetype bytes = rle8 ? code : (code + 1) / 2;
            pos += bytes + (bytes & 1);
        }
        return truncated;
    }
    if (bits <= 0 || bits > 32)
        return QStringLiteral("The BMP file has an unknown pixel depth");
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, which makes 12 bytes.
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    if (qint64(offBits) + stride * height > d.size())
        return truncated;
    return {};
}

namespace {

// One channel of a 16-bit pixel, spread over the full 0..255 range, so that
// a channel's largest value is 255 whatever its number of bits.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint32 max = 0;

    explicit Channel(quint32 m)
        : mask(m & 0xFFFFu)
    {
        // An absent channel keeps max at 0, which the call operator tests before dividing. Without
        // this return the loop below would never find a set bit.
        if (mask == 0)
            return;
        while (!(mask >> shift & 1u))
            ++shift;
        // For the mask 0x7C00 the shift is 10 and max is 31.
        max = mask >> shift;
    }
    int operator()(quint32 pixel) const
    {
        // Adding half of max rounds to nearest: with max 31, the value 16 gives (4080 + 15) / 31 =
        // 132 and 31 gives 255.
        return max == 0 ? 0 : int(((pixel & mask) >> shift) * 255u + max / 2) / int(max);
    }
};

// 16-bit pictures, 5-5-5 by default or with the bit masks of the header.
// Qt's reader only shifts each channel up, so white comes out as 248.
// Null when the picture is another kind; the file is known to be complete.
QImage readBmp16(QByteArrayView d)
{
    const quint32 headerSize = u32(d, 14);
    if (headerSize < 40 || u16(d, 28) != 16)
        return {};
    const quint32 compression = u32(d, 30);
    if (compression != 0 && compression != 3)
        return {};
    // The masks follow a 40-byte header, or are its next fields.
    const Channel red(compression == 3 ? u32(d, 54) : 0x7C00u);
    const Channel green(compression == 3 ? u32(d, 58) : 0x03E0u);
    const Channel blue(compression == 3 ? u32(d, 62) : 0x001Fu);
    // The alpha mask is read only when the header is long enough to contain it. After a shorter
    // one these bytes belong to something else, and the picture is made opaque.
    const Channel alpha(compression == 3 && headerSize >= 56 ? u32(d, 66) : 0u);
    const qint64 width = qint32(u32(d, 18));
    const qint64 rawHeight = qint32(u32(d, 22));
    const qint64 height = rawHeight < 0 ? -rawHeight : rawHeight;
    const qint64 stride = ((width * 16 + 31) / 32) * 4;
    const qint64 offBits = u32(d, 10);
    QImage image(int(width), int(height), alpha.max ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(d.data());
    for (qint64 y = 0; y < height; ++y) {
        // Image rows run from the top, stored rows from the bottom unless the height is negative.
        // With height 10, y = 0 reads stored row 9.
        const uchar* row = bytes + offBits + stride * (rawHeight < 0 ? y : height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x) {
            const quint32 pixel = quint32(row[2 * x]) | quint32(row[2 * x + 1]) << 8;
            out[x] = qRgba(red(pixel), green(pixel), blue(pixel), alpha.max ? alpha(pixel) : 255);
        }
    }
    return image;
}

} // namespace

LoadedPicture decodeBmp(QByteArrayView data, const QSize& target)
{
    // This has to come first: readBmp16 walks the rows with no bounds checks of its own and relies
    // on the sizes verified here.
    const QString incomplete = bmpCompleteness(data);
    if (!incomplete.isEmpty())
        return failure(incomplete);
    // Null here means another kind of bitmap, or no memory for the image; either way Qt's reader
    // is tried next.
    if (QImage image = readBmp16(data); !image.isNull())
        return fitted(std::move(image), target);
    QString error;
    QImage image = readForced(data, "bmp", 0, &error);
    if (image.isNull())
        return failure(QStringLiteral("Damaged BMP file: %1").arg(error));
    return fitted(std::move(image), target);
}

// Checks every directory entry, not just the chosen one, so a single damaged entry refuses the
// whole icon. The largest picture wins, and among equal sizes the deeper one.
LoadedPicture decodeIco(QByteArrayView data, const QSize& target)
{
    const int count = u16(data, 4);
    if (count == 0)
        return failure(QStringLiteral("The icon file holds no pictures"));
    if (6 + 16 * qsizetype(count) > data.size())
        return failure(QStringLiteral("The icon file is truncated"));
    // Qt reads the first entry unless told otherwise; the largest one is the
    // one that shows best at display size.
    int best = -1;
    // Starting below zero lets the first entry win, so `best` is a valid index once the loop ends.
    qint64 bestArea = -1, bestDepth = -1;
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * qsizetype(i);
        const quint32 bytes = u32(data, entry + 8), offset = u32(data, entry + 12);
        // The sum is made in 64 bits because two 32-bit values could wrap around and pass.
        // sliced() below needs a range inside the data.
        if (bytes == 0 || quint64(offset) + bytes > quint64(data.size()))
            return failure(QStringLiteral("The icon file is truncated"));
        const QByteArrayView payload = data.sliced(offset, bytes);
        qint64 w, h;
        if (payload.startsWith("\x89PNG\r\n\x1a\n")) {
            // A PNG's first chunk holds width and height at these offsets, right after the
            // signature and the chunk's length and type.
            w = be32(payload, 16);
            h = be32(payload, 20);
        } else {
            w = qint32(u32(payload, 4));
            // The stored height counts both parts, so a 32 x 32 icon says 64.
            h = qint32(u32(payload, 8)) / 2; // colour rows and mask rows
            const qsizetype header = dibHeaderBytes(payload);
            const qint64 depth = u16(payload, 14);
            if (header < 0 || w <= 0 || h <= 0 || depth <= 0 || depth > 32)
                return failure(QStringLiteral("The icon file has a damaged entry"));
            // Colour and mask rows are each padded to four bytes. At 32 x 32 and 4 bits that is
            // (16 + 4) * 32 = 640 bytes after the header.
            const qint64 rowBytes = ((w * depth + 31) / 32) * 4, maskBytes = ((w + 31) / 32) * 4;
            // The pixel limit is tested first so that the product cannot overflow; an entry over
            // the limit is refused just below.
            if (!tooManyPixels(w, h) && header + (rowBytes + maskBytes) * h > payload.size())
                return failure(QStringLiteral("The icon file is truncated"));
        }
        if (tooManyPixels(w, h))
            return failure(QStringLiteral("The icon file has a damaged entry"));
        // This depth comes from the directory entry, not from the payload, and only breaks ties.
        // With a full tie the earlier entry stays.
        const qint64 depth = u16(data, entry + 6);
        if (w * h > bestArea || (w * h == bestArea && depth > bestDepth)) {
            best = i;
            bestArea = w * h;
            bestDepth = depth;
        }
    }
    QString error;
    QImage image = readForced(data, "ico", best, &error);
    if (image.isNull())
        return failure(QStringLiteral("Damaged icon file: %1").arg(error));
    return fitted(std::move(image), target);
}

// Puts a 14-byte BMP file header before the info header and the rows, so the result can pass
// through the same completeness check and reader as a file.
QImage imageFromDib(QByteArrayView info, QByteArrayView bits)
{
    const qsizetype header = dibHeaderBytes(info);
    if (header < 0 || header > info.size())
        return {};
    QByteArray file;
    // The size limit also keeps the total within the 32-bit fields written below.
    const qsizetype total = 14 + header + bits.size();
    if (total > kMaxFileBytes)
        return {};
    file.reserve(total);
    const auto put32 = [&file](quint32 v) {
        for (int i = 0; i < 4; ++i)
            file.append(char(v >> (8 * i)));
    };
    file.append("BM", 2);
    put32(quint32(total));
    put32(0);
    // Where the pixel rows start, counted from the beginning of the file: after both headers, the
    // masks and the colour table.
    put32(quint32(14 + header));
    file.append(info.data(), header);
    file.append(bits.data(), bits.size());
    // Qt would fill missing rows with black, so short data is turned into a null image here.
    if (!bmpCompleteness(file).isEmpty())
        return {};
    QString error;
    return readForced(file, "bmp", 0, &error);
}

// A DIB whose pixel rows follow its header and colour table directly.
QImage imageFromPackedDib(QByteArrayView dib)
{
    const qsizetype header = dibHeaderBytes(dib);
    if (header < 0 || header > dib.size())
        return {};
    // imageFromDib measures the header again, and the part passed as `info` is exactly that long.
    return imageFromDib(dib.first(header), dib.sliced(header));
}

} // namespace pictures
