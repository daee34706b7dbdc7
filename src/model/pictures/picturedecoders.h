// The picture loader's internals: format detection and one decoder per format.
#pragma once
// Internals of the picture loader: one decoder per format, each from the
// file's bytes to a picture that fits the target size. Kept apart from the
// public header so the fuzz targets and the benchmark can reach them.
#include "pictures/pictureloader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <cstdint>

namespace pictures {

// The largest picture the program decodes, in pixels (width x height). A
// header that claims more is refused before anything large is allocated.
inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;

// The largest picture file the loader reads into memory.
inline constexpr qint64 kMaxFileBytes = 512ll * 1024 * 1024;

enum class Format { Unknown,
                    Bmp,
                    Ico,
                    Wmf,
                    Emf,
                    Jpeg };

Format formatFromExtension(const QString& extension);
// What the bytes look like, judged from their first bytes only.
Format sniffFormat(QByteArrayView data);
QString formatName(Format format);

// Decodes `data` as `format`, scaled to fit `target` (empty: natural size).
// Content of another format is refused with a message naming both.
LoadedPicture decodePicture(QByteArrayView data, Format format, const QSize& target);

// loadPicture past its checks of the path: reads the open `file` (which
// tells its size) as `format`. Bytes that do not begin as `format` are
// refused from their first bytes, before the rest is read.
LoadedPicture loadFromDevice(QIODevice& file, Format format, const QSize& target);

LoadedPicture decodeJpeg(QByteArrayView data, const QSize& target);
// The same, reading `device` in pieces as the decoder needs them, after
// `head`: the bytes already read from it.
LoadedPicture decodeJpegStream(QIODevice& device, QByteArrayView head, const QSize& target);
LoadedPicture decodeBmp(QByteArrayView data, const QSize& target);
LoadedPicture decodeIco(QByteArrayView data, const QSize& target);
LoadedPicture decodeWmf(QByteArrayView data, const QSize& target);
LoadedPicture decodeEmf(QByteArrayView data, const QSize& target);

// The JPEG decoder's DCT scale n/8: the smallest n from 1 to 8 whose output
// still covers `needed`, else 8 (full size; larger is one smooth scale).
unsigned jpegScaleEighths(QSize picture, QSize needed);

// Shared helpers.
LoadedPicture failure(const QString& message);
// Scales `image` smoothly to the fitted size inside `target` (unchanged
// when `target` is empty or the size already fits exactly).
LoadedPicture fitted(QImage image, const QSize& target);
bool tooManyPixels(std::int64_t width, std::int64_t height);

// A device-independent bitmap as metafiles embed it (info header, colour
// table, then pixel rows) read through the BMP reader; null when unreadable
// or when its rows are cut short.
QImage imageFromDib(QByteArrayView info, QByteArrayView bits);
// The same for a DIB whose rows follow its header and colour table directly.
QImage imageFromPackedDib(QByteArrayView dib);

// Checks that a BMP file's pixel data is complete: every row of an
// uncompressed bitmap, or an RLE stream that reaches its end-of-bitmap code.
// Returns an empty string when complete, otherwise the reason.
QString bmpCompleteness(QByteArrayView file);

} // namespace pictures
