// Tests of BMP and ICO pictures: every variant, full 16-bit range, truncated files.
#include "pictures/picturedecoders.h"
#include "picturefixtures.h"
#include "support/testmain.h"

#include <QPainter>

using fixtures::BmpOptions;
using fixtures::IcoEntry;

// Lets the options travel as a column of a QTest data table and be fetched back by type.
Q_DECLARE_METATYPE(BmpOptions)

namespace {
// Two colours for 1-bit files; the four quadrant colours otherwise.
QImage sample(int bits)
{
    // BMP rows are filled up to a multiple of 4 bytes. At 36 pixels a 1-bit row takes 4.5 bytes
    // and is stored as 8, and a 4-bit row takes 18 and is stored as 20.
    QImage image = fixtures::quadrants(36, 22); // rows need padding at every depth
    // The BMP writer accepts at most two colours at 1 bit, so the quadrants are painted over with
    // a red left half and a white right half. The painter ends with this block, before the image
    // is returned.
    if (bits == 1) {
        QPainter p(&image);
        p.fillRect(0, 0, 18, 22, Qt::red);
        p.fillRect(18, 0, 18, 22, Qt::white);
    }
    return image;
}

// The given alpha replaces that of the colour. ARGB32 stores the channels unmultiplied, so a
// half-transparent green keeps its full 255 in green.
QImage square(int size, QColor colour, int alpha = 255)
{
    QImage image(size, size, QImage::Format_ARGB32);
    colour.setAlpha(alpha);
    image.fill(colour);
    return image;
}
} // namespace

// Pictures are written in memory by the fixtures and handed straight to the BMP and ICO decoders,
// without a file or an extension. The slots work in pairs: QTest runs the one ending in _data
// first to fill a table, then the other once per row. Complete files are compared with the image
// they were made from, and shortened ones must give an error that says "truncated". The empty
// QSize passed throughout asks for the natural size, so pixel positions in the result match those
// of the source.
class TestBitmaps : public QObject {
    Q_OBJECT
private slots:
    void bmpVariants_data()
    {
        QTest::addColumn<BmpOptions>("options");
        QTest::newRow("1 bit") << BmpOptions{.bits = 1};
        QTest::newRow("4 bits") << BmpOptions{.bits = 4};
        QTest::newRow("8 bits") << BmpOptions{.bits = 8};
        QTest::newRow("16 bits") << BmpOptions{.bits = 16};
        QTest::newRow("24 bits") << BmpOptions{.bits = 24};
        QTest::newRow("32 bits") << BmpOptions{.bits = 32};
        QTest::newRow("RLE8") << BmpOptions{.bits = 8, .rle = true};
        QTest::newRow("RLE4") << BmpOptions{.bits = 4, .rle = true};
        QTest::newRow("top-down 24 bits") << BmpOptions{.bits = 24, .topDown = true};
        QTest::newRow("top-down 8 bits") << BmpOptions{.bits = 8, .topDown = true};
        QTest::newRow("OS/2 8 bits") << BmpOptions{.bits = 8, .os2 = true};
        QTest::newRow("OS/2 24 bits") << BmpOptions{.bits = 24, .os2 = true};
    }
    void bmpVariants()
    {
        QFETCH(BmpOptions, options);
        const QImage source = sample(options.bits);
        const LoadedPicture p = pictures::decodeBmp(fixtures::bmp(source, options), QSize());
        QVERIFY2(p.ok(), qPrintable(p.error));
        QCOMPARE(p.image.size(), source.size());
        // The four colours differ, so rows in the wrong order or red and blue swapped would show
        // up. At 1 bit only left and right differ.
        for (int q = 0; q < 4; ++q)
            QVERIFY(fixtures::near(fixtures::quadrantColour(p.image, q), fixtures::quadrantColour(source, q), 8));
        // The last row read matters most: a short file would lose it.
        QVERIFY(fixtures::near(p.image.pixelColor(35, 21), source.pixelColor(35, 21), 8));
    }

    // Every channel reaches the full range at 16 bits: white is 255, not 248.
    void sixteenBitsFullRange_data()
    {
        QTest::addColumn<BmpOptions>("options");
        // Without masks the decoder has to assume 5-5-5 by itself. The later rows state the
        // layout, after the header or, for V5, within it.
        QTest::newRow("5-5-5 without masks") << BmpOptions{.bits = 16};
        QTest::newRow("5-5-5 with masks") << BmpOptions{.bits = 16, .masks = {0x7C00, 0x03E0, 0x001F}};
        QTest::newRow("5-6-5 with masks") << BmpOptions{.bits = 16, .masks = {0xF800, 0x07E0, 0x001F}};
        QTest::newRow("5-6-5 in a V5 header, top-down")
            << BmpOptions{.bits = 16, .topDown = true, .masks = {0xF800, 0x07E0, 0x001F}, .v5 = true};
    }
    void sixteenBitsFullRange()
    {
        QFETCH(BmpOptions, options);
        QImage source(8, 4, QImage::Format_RGB32);
        source.fill(Qt::white);
        // One row per colour: white stays in row 0, then black, red and mid grey follow. The
        // checks below read column 3 of each.
        for (int x = 0; x < 8; ++x) {
            source.setPixel(x, 1, qRgb(0, 0, 0));
            source.setPixel(x, 2, qRgb(255, 0, 0));
            source.setPixel(x, 3, qRgb(128, 128, 128));
        }
        const LoadedPicture p = pictures::decodeBmp(fixtures::bmp(source, options), QSize());
        QVERIFY2(p.ok(), qPrintable(p.error));
        // Exact equality is meant: the largest 5-bit value, 31, has to be scaled to 255, while a
        // plain shift by 3 would give 248.
        QCOMPARE(p.image.pixel(3, 0), qRgb(255, 255, 255));
        QCOMPARE(p.image.pixel(3, 1), qRgb(0, 0, 0));
        QCOMPARE(p.image.pixel(3, 2), qRgb(255, 0, 0));
        // 128 kept in 5 bits is 16 of 31, in 6 bits 32 of 63: both about 132.
        const QColor grey = p.image.pixelColor(3, 3);
        // Green has 5 bits in some rows of the table and 6 in others: 16 * 255 / 31 is about 131.6
        // and 32 * 255 / 63 about 129.5. The range of 128 to 132 admits both. Red and blue have 5
        // bits throughout and get the narrower range.
        QVERIFY2(qAbs(grey.red() - 132) <= 1 && qAbs(grey.green() - 130) <= 2 && qAbs(grey.blue() - 132) <= 1,
                 qPrintable(grey.name()));
    }

    // Qt's reader alone shows a cut bitmap with black rows and calls it good.
    void truncatedBmpIsAnError_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray plain = fixtures::bmp(sample(24));
        const QByteArray rle = fixtures::bmp(sample(8), {.bits = 8, .rle = true});
        // A 24-bit row of 36 pixels is 108 bytes and needs no padding, so the missing byte belongs
        // to a pixel.
        QTest::newRow("last row cut") << plain.left(plain.size() - 1);
        QTest::newRow("half the rows") << plain.left(plain.size() / 2);
        // 30 bytes hold the 14-byte file header and the info header up to the bit depth, so the
        // dimensions can be read but no pixels follow.
        QTest::newRow("header only") << plain.left(30);
        // The end-of-bitmap code is two bytes long. Without it the file counts as truncated even
        // though no run is missing.
        QTest::newRow("RLE without end code") << rle.left(rle.size() - 2);
        // RLE8 codes come in pairs of bytes, so removing an odd number leaves a pair cut in half.
        QTest::newRow("RLE cut in a run") << rle.left(rle.size() - 7);
    }
    void truncatedBmpIsAnError()
    {
        QFETCH(QByteArray, file);
        const LoadedPicture p = pictures::decodeBmp(file, QSize());
        QVERIFY(!p.ok());
        QVERIFY2(p.error.contains(QStringLiteral("truncated")), qPrintable(p.error));
    }

    // The entries in a row differ in colour, so the colour of the result tells which one was
    // picked. The largest stands last or in the middle, which rules out simply taking the first.
    void icoLargestEntry_data()
    {
        QTest::addColumn<QList<IcoEntry>>("entries");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("alpha");
        QTest::newRow("largest last") << QList<IcoEntry>{{square(16, Qt::red)}, {square(32, Qt::green)}, {square(48, Qt::blue)}}
                                      << QSize(48, 48) << QColor(Qt::blue) << 255;
        QTest::newRow("largest in the middle, with alpha")
            << QList<IcoEntry>{{square(16, Qt::red)}, {square(64, Qt::green, 128)}, {square(32, Qt::blue)}}
            << QSize(64, 64) << QColor(Qt::green) << 128;
        // The ICO directory has one byte for a side and writes 256 as 0, so comparing the raw
        // bytes would make this entry the smallest.
        QTest::newRow("256 PNG entry") << QList<IcoEntry>{{square(32, Qt::red)}, {square(256, Qt::blue), true}}
                                       << QSize(256, 256) << QColor(Qt::blue) << 255;
        // Size decides, not compression: the 40-pixel DIB wins over the 24-pixel PNG.
        QTest::newRow("PNG beside larger DIB")
            << QList<IcoEntry>{{square(24, Qt::red), true}, {square(40, Qt::green, 64)}}
            << QSize(40, 40) << QColor(Qt::green) << 64;
    }
    void icoLargestEntry()
    {
        QFETCH(QList<IcoEntry>, entries);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        QFETCH(int, alpha);
        const LoadedPicture p = pictures::decodeIco(fixtures::ico(entries), QSize());
        QVERIFY2(p.ok(), qPrintable(p.error));
        QCOMPARE(p.image.size(), size);
        const QColor got = p.image.pixelColor(size.width() / 2, size.height() / 2);
        QVERIFY(fixtures::near(got, colour, 2));
        // Alpha is checked apart, since the expected colour is always opaque and the table keeps
        // its alpha in a column of its own.
        QVERIFY(qAbs(got.alpha() - alpha) <= 2);
    }

    void truncatedIcoIsAnError_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray dib = fixtures::ico({{square(16, Qt::red)}, {square(32, Qt::green)}});
        const QByteArray png = fixtures::ico({{square(32, Qt::green), true}});
        // Two entries need a directory of 6 + 2 * 16 = 38 bytes, so 20 bytes end inside the first
        // entry.
        QTest::newRow("directory cut") << dib.left(20);
        QTest::newRow("last entry cut") << dib.left(dib.size() - 10);
        QTest::newRow("png entry cut") << png.left(png.size() - 10);
        QByteArray lying = dib;
        // This skips the 6-byte header and the first 16-byte entry, and lands on the top byte of
        // the second entry's little-endian data size. The size becomes more than 2 billion, yet
        // stays positive as a signed 32-bit number.
        lying[6 + 16 + 11] = char(0x7F); // entry size far past the end
        QTest::newRow("entry past the end") << lying;
    }
    void truncatedIcoIsAnError()
    {
        QFETCH(QByteArray, file);
        const LoadedPicture p = pictures::decodeIco(file, QSize());
        QVERIFY(!p.ok());
        QVERIFY2(p.error.contains(QStringLiteral("truncated")), qPrintable(p.error));
    }
};

FLICKMARROW_TEST(TestBitmaps)
#include "test_bitmaps.moc"
