// Test pictures made on the spot: JPEG, BMP and ICO writers, and colour comparisons.
#pragma once
// Writers for the pictures the tests read: JPEG through libjpeg, BMP and ICO
// byte by byte, so every variant of each format can be made on the spot.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace fixtures {

// Four solid quadrants: red top-left, green top-right, blue bottom-left,
// white bottom-right.
QImage quadrants(int width, int height);
// A gradient with per-pixel noise: photograph-like, large when compressed.
QImage noisy(int width, int height, int seed = 1);
// The mean difference of two pictures of the same size, over every pixel
// and colour channel, in levels of 0 to 255.
double meanDifference(const QImage& a, const QImage& b);
// Colour at the centre of the quadrant (0 top-left, 1 top-right, 2
// bottom-left, 3 bottom-right) of `image`.
QColor quadrantColour(const QImage& image, int quadrant);
bool near(QColor a, QColor b, int tolerance = 12);

struct JpegOptions {
    enum Space { Rgb,
                 Grey,
                 Cmyk,
                 Ycck } space = Rgb;
    bool progressive = false;
    int quality = 95;
    int orientation = 0; // EXIF orientation tag; 0 writes no EXIF block
};
QByteArray jpeg(const QImage& image, const JpegOptions& options = {});
// Overwrites the frame size in the SOF marker of `jpeg`.
QByteArray withJpegSize(QByteArray jpeg, int width, int height);

struct BmpOptions {
    int bits = 24;        // 1, 4, 8, 16, 24, 32
    bool rle = false;     // RLE8 for 8 bits, RLE4 for 4 bits
    bool topDown = false; // negative height
    bool os2 = false;     // 12-byte OS/2 header with 3-byte palette entries
    // 16 bits: red, green and blue bit masks (0 = plain 5-5-5 without masks);
    // `v5` puts them inside a 124-byte header instead of after a 40-byte one.
    quint32 masks[3] = {0, 0, 0};
    bool v5 = false;
};
// `image` must use at most 2^bits colours when bits <= 8.
QByteArray bmp(const QImage& image, const BmpOptions& options = {});

struct IcoEntry {
    QImage image;
    bool png = false; // PNG-compressed entry; otherwise a 32-bit DIB with mask
};
QByteArray ico(const QList<IcoEntry>& entries);

bool writeFile(const QString& path, const QByteArray& data);

} // namespace fixtures
