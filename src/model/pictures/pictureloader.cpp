// Reading a picture file: its format told, decoded and scaled to fit the target size.
#include "pictures/pictureloader.h"
#include "pictures/picturedecoders.h"
#include "pictures/decodegate.h"
#include "pictures/stepaside.h"

#include <QFile>
#include <QFileInfo>

QRect fitRect(const QSize& picture, const QSize& client)
{
    if (picture.isEmpty() || client.isEmpty())
        return {};
    // Compare aspect ratios in integers: the wider of the two decides the width.
    const qint64 pw = picture.width(), ph = picture.height();
    const qint64 cw = client.width(), ch = client.height();
    qint64 w, h;
    if (pw * ch >= ph * cw) {
        w = cw;
        h = ph * cw / pw;
    } else {
        h = ch;
        w = pw * ch / ph;
    }
    return QRect(int((cw - w) / 2), int((ch - h) / 2), int(w), int(h));
}

namespace pictures {

Format formatFromExtension(const QString& extension)
{
    const QString ext = extension.toLower();
    if (ext == u"bmp")
        return Format::Bmp;
    if (ext == u"ico")
        return Format::Ico;
    if (ext == u"wmf")
        return Format::Wmf;
    if (ext == u"emf")
        return Format::Emf;
    if (ext == u"jpg" || ext == u"jpeg")
        return Format::Jpeg;
    return Format::Unknown;
}

static quint32 le32(QByteArrayView d, qsizetype at)
{
    if (at < 0 || at + 4 > d.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(d.data()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

Format sniffFormat(QByteArrayView d)
{
    const auto byte = [&](qsizetype i) { return i < d.size() ? uchar(d[i]) : 0x100; };
    if (byte(0) == 0xFF && byte(1) == 0xD8 && byte(2) == 0xFF)
        return Format::Jpeg;
    if (byte(0) == 'B' && byte(1) == 'M')
        return Format::Bmp;
    if (d.size() >= 6 && le32(d, 0) == 0x00010000u)
        return Format::Ico;
    if (le32(d, 0) == 1 && le32(d, 40) == 0x464D4520u) // EMR_HEADER with " EMF"
        return Format::Emf;
    if (le32(d, 0) == 0x9AC6CDD7u) // placeable metafile key
        return Format::Wmf;
    // A bare metafile header: type 1 or 2, header size 9 words.
    if (d.size() >= 18 && (le32(d, 0) == 0x00090001u || le32(d, 0) == 0x00090002u))
        return Format::Wmf;
    return Format::Unknown;
}

QString formatName(Format format)
{
    switch (format) {
    case Format::Bmp: return QStringLiteral("BMP");
    case Format::Ico: return QStringLiteral("ICO");
    case Format::Wmf: return QStringLiteral("WMF");
    case Format::Emf: return QStringLiteral("EMF");
    case Format::Jpeg: return QStringLiteral("JPEG");
    case Format::Unknown: break;
    }
    return QStringLiteral("unknown");
}

LoadedPicture failure(const QString& message)
{
    return {QImage(), message};
}

bool tooManyPixels(std::int64_t width, std::int64_t height)
{
    return width <= 0 || height <= 0 || width > kMaxPicturePixels / height;
}

LoadedPicture fitted(QImage image, const QSize& target)
{
    if (image.isNull())
        return failure(QStringLiteral("The picture is empty"));
    if (target.isEmpty())
        return {image, {}};
    const QRect fit = fitRect(image.size(), target);
    if (fit.isEmpty())
        return failure(QStringLiteral("The picture is too small to show"));
    if (fit.size() != image.size())
        image = image.scaled(fit.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        return failure(QStringLiteral("Not enough memory to scale the picture"));
    return {image, {}};
}

// Why bytes that begin as `head` are refused as `format`, told from their
// first bytes alone as sniffFormat tells them; empty when they are not.
static QString refusal(QByteArrayView head, Format format)
{
    if (head.isEmpty())
        return QStringLiteral("The file is empty");
    const Format content = sniffFormat(head);
    if (content == format)
        return {};
    // The names are spoken letter by letter: an EMF, an ICO, a BMP.
    const auto article = [](Format f) {
        return f == Format::Emf || f == Format::Ico ? QStringLiteral("an ") : QStringLiteral("a ");
    };
    const QString expected = article(format) + formatName(format);
    if (content == Format::Unknown)
        return QStringLiteral("The file is not %1 picture").arg(expected);
    return QStringLiteral("The file is named as %1 picture but holds %2 picture")
        .arg(expected, article(content) + formatName(content));
}

LoadedPicture decodePicture(QByteArrayView data, Format format, const QSize& target)
{
    if (const QString refused = refusal(data, format); !refused.isEmpty())
        return failure(refused);
    switch (format) {
    case Format::Jpeg: return decodeJpeg(data, target);
    case Format::Bmp: return decodeBmp(data, target);
    case Format::Ico: return decodeIco(data, target);
    case Format::Wmf: return decodeWmf(data, target);
    case Format::Emf: return decodeEmf(data, target);
    case Format::Unknown: break;
    }
    return failure(QStringLiteral("Unknown picture format"));
}

} // namespace pictures

LoadedPicture loadPicture(const QString& path, const QSize& target)
{
    using namespace pictures;
    stepaside::decodingHere();
    const QFileInfo info(path);
    const Format format = formatFromExtension(info.suffix());
    if (format == Format::Unknown)
        return failure(QStringLiteral("Unknown picture format \"%1\"").arg(info.suffix()));
    if (!info.exists())
        return failure(QStringLiteral("The picture file does not exist"));
    if (info.isDir())
        return failure(QStringLiteral("The picture path is a folder"));
    if (!info.isFile())
        return failure(QStringLiteral("The picture path is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("The picture file cannot be read: %1").arg(file.errorString()));
    return loadFromDevice(file, format, target);
}

namespace pictures {

LoadedPicture loadFromDevice(QIODevice& file, Format format, const QSize& target)
{
    const qint64 size = file.size();
    if (size > kMaxFileBytes)
        return failure(QStringLiteral("The picture file is too large"));
    // Enough to tell the format. A JPEG is then decoded as it is read, so
    // its bytes are never all held next to the picture being made.
    constexpr qint64 kHeadBytes = 64 * 1024;
    QByteArray data = file.read(kHeadBytes);
    if (data.size() < std::min(size, kHeadBytes))
        return failure(QStringLiteral("The picture file cannot be read completely"));
    // Bytes of another kind are refused from their beginning: reading the
    // rest of a large file first would only hold the memory and the time.
    if (const QString refused = refusal(data, format); !refused.isEmpty())
        return failure(refused);
    if (format == Format::Jpeg) {
        try {
            return decodeJpegStream(file, data, target);
        } catch (const std::bad_alloc&) {
            return failure(QStringLiteral("Not enough memory for the picture"));
        }
    }
    // Decoded whole: a decode ahead of need waits until it is wanted.
    if (pictures::DecodeGate* gate = pictures::DecodeGate::current(); gate && !gate->passWhole())
        return failure(QStringLiteral("The decoding was stopped"));
    data += file.readAll();
    if (data.size() != size)
        return failure(QStringLiteral("The picture file cannot be read completely"));
    file.close();
    try {
        return decodePicture(data, format, target);
    } catch (const std::bad_alloc&) {
        return failure(QStringLiteral("Not enough memory for the picture"));
    }
}

} // namespace pictures

QImage screenReady(QImage picture)
{
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (!picture.isNull() && picture.format() != format)
        picture.convertTo(format);
    return picture;
}
