// Tests of JPEG pictures: colour models, EXIF orientation, reduced decodes, damage.
#include "pictures/decodegate.h"
#include "pictures/picturedecoders.h"
#include "picturefixtures.h"
#include "support/testmain.h"

#include <QImageReader>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using fixtures::JpegOptions;

// Builds JPEG files in memory from drawn pictures, decodes them and compares size, colour or error
// text with what the drawing implies. Each test slot is paired with a `_data` slot of the same
// name, which Qt Test runs first; its column names and types must match the QFETCH lines, and one
// row is one run. Most slots hand the bytes straight to `decodeJpeg`, while the piecewise and gate
// tests write a temporary file and go through `loadPicture`. An empty QSize as the target asks for
// the natural size. The metatype declaration lets JpegOptions travel through a test column.
Q_DECLARE_METATYPE(JpegOptions)

class TestJpeg : public QObject {
    Q_OBJECT
private slots:
    void colourModels_data()
    {
        QTest::addColumn<JpegOptions>("options");
        QTest::newRow("baseline") << JpegOptions{};
        QTest::newRow("progressive") << JpegOptions{.progressive = true};
        QTest::newRow("greyscale") << JpegOptions{.space = JpegOptions::Grey};
        QTest::newRow("greyscale progressive") << JpegOptions{.space = JpegOptions::Grey, .progressive = true};
        QTest::newRow("cmyk, adobe inverted") << JpegOptions{.space = JpegOptions::Cmyk};
        QTest::newRow("ycck, adobe inverted") << JpegOptions{.space = JpegOptions::Ycck};
        QTest::newRow("cmyk progressive") << JpegOptions{.space = JpegOptions::Cmyk, .progressive = true};
    }
    void colourModels()
    {
        QFETCH(JpegOptions, options);
        const QImage source = fixtures::quadrants(64, 32);
        // With no target size nothing is scaled, so the four quadrants can be compared with the
        // source directly.
        const LoadedPicture p = pictures::decodeJpeg(fixtures::jpeg(source, options), QSize());
        QVERIFY2(p.ok(), qPrintable(p.error));
        QCOMPARE(p.image.size(), source.size());
        for (int q = 0; q < 4; ++q) {
            QColor expected = fixtures::quadrantColour(source, q);
            if (options.space == JpegOptions::Grey) {
                // A grey file keeps only brightness, so the expected colour is reduced the same
                // way: pure red gives 255 * 11 / 32 = 87 in all three channels.
                const int g = qGray(expected.rgb());
                expected = QColor(g, g, g);
            }
            const QColor got = fixtures::quadrantColour(p.image, q);
            QVERIFY2(fixtures::near(got, expected), qPrintable(QStringLiteral("quadrant %1: %2 instead of %3")
                                                                   .arg(q)
                                                                   .arg(got.name(), expected.name())));
        }
    }

    // Corners of the shown picture for each EXIF orientation of the stored
    // quadrants (red, green / blue, white).
    void exifOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("topRight");
        const QColor r = Qt::red, g = Qt::green, b = Qt::blue, w = Qt::white;
        QTest::newRow("1 as stored") << 1 << r << g;
        QTest::newRow("2 mirrored") << 2 << g << r;
        QTest::newRow("3 upside down") << 3 << w << b;
        QTest::newRow("4 flipped") << 4 << b << w;
        QTest::newRow("5 transposed") << 5 << r << b;
        QTest::newRow("6 turned right") << 6 << b << r;
        QTest::newRow("7 transversed") << 7 << w << g;
        QTest::newRow("8 turned left") << 8 << g << w;
        // A value outside 1 to 8 must not fail the decode; the picture is shown as stored.
        QTest::newRow("9 out of range") << 9 << r << g;
    }
    void exifOrientation()
    {
        QFETCH(int, orientation);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, topRight);
        const QByteArray file = fixtures::jpeg(fixtures::quadrants(64, 32), {.orientation = orientation});
        const LoadedPicture p = pictures::decodeJpeg(file, QSize());
        QVERIFY2(p.ok(), qPrintable(p.error));
        // Orientations 5 to 8 swap the sides, so a stored 64 x 32 picture comes out as 32 x 64.
        const bool turned = orientation >= 5 && orientation <= 8;
        QCOMPARE(p.image.size(), turned ? QSize(32, 64) : QSize(64, 32));
        // Two corners are enough: the eight valid orientations each give a different pair of top
        // left and top right colours.
        QVERIFY(fixtures::near(fixtures::quadrantColour(p.image, 0), topLeft));
        QVERIFY(fixtures::near(fixtures::quadrantColour(p.image, 1), topRight));
        // The fit follows the turned picture: tall pictures fill the height.
        const LoadedPicture shown = pictures::decodeJpeg(file, QSize(400, 400));
        // 32 x 64 fitted into 400 x 400 grows by 6.25 to 200 x 400. A fit computed from the stored
        // sides would give 400 x 200 instead.
        QCOMPARE(shown.image.size(), turned ? QSize(200, 400) : QSize(400, 200));
    }

    // The expected value is the smallest number of eighths at which both sides, rounded up, still
    // cover the needed size, so the final scaling step never has to enlarge a reduced decode. It
    // stops at 8, the full size.
    void scaleEighths_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("needed");
        QTest::addColumn<int>("eighths");
        QTest::newRow("eighth exactly covers") << QSize(1600, 1200) << QSize(200, 150) << 1;
        QTest::newRow("one pixel more needs two eighths") << QSize(1600, 1200) << QSize(201, 150) << 2;
        // Two eighths give 1000 x 750, too small for 1440 x 1080; three give 1500 x 1125.
        QTest::newRow("12 MP to full HD") << QSize(4000, 3000) << QSize(1440, 1080) << 3;
        QTest::newRow("24 MP to full HD") << QSize(6000, 4000) << QSize(1620, 1080) << 3;
        // Two eighths already give the width of 1000, but three give a height of 1125, one short
        // of 1126, so it takes four.
        QTest::newRow("the height decides") << QSize(4000, 3000) << QSize(1000, 1126) << 4;
        // 1001 / 8 is 125.125, which counts as 126 and so covers the need with one eighth.
        // Rounding down would wrongly ask for two.
        QTest::newRow("rounded up sizes count") << QSize(1001, 1001) << QSize(126, 126) << 1;
        QTest::newRow("seven eighths") << QSize(800, 800) << QSize(700, 700) << 7;
        QTest::newRow("enlarged picture") << QSize(1000, 500) << QSize(1600, 800) << 8;
        QTest::newRow("same size") << QSize(1024, 768) << QSize(1024, 768) << 8;
        QTest::newRow("natural size wanted") << QSize(4000, 3000) << QSize() << 8;
    }
    void scaleEighths()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, needed);
        QFETCH(int, eighths);
        QCOMPARE(int(pictures::jpegScaleEighths(picture, needed)), eighths);
    }

    // A reduced decode shows the same picture, at the same size, as a full
    // decode scaled down.
    void reducedDecodeMatchesFullDecode_data()
    {
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QSize>("expected");
        // One eighth of 800 x 600 is 100 x 75, below 120 x 90, so this row decodes at 200 x 150
        // and scales down from there.
        QTest::newRow("two eighths") << QSize(120, 120) << QSize(120, 90);
        // Fitting 800 x 600 to a width of 290 gives a height of 217.5, which must come out as 217.
        // The decode behind it is 300 x 225.
        QTest::newRow("three eighths, rounded") << QSize(290, 290) << QSize(290, 217);
        QTest::newRow("seven eighths") << QSize(650, 480) << QSize(640, 480);
    }
    void reducedDecodeMatchesFullDecode()
    {
        QFETCH(QSize, target);
        QFETCH(QSize, expected);
        QImage source(800, 600, QImage::Format_RGB32);
        // Red grows to the right and green downwards, so a shifted, mirrored or cropped result
        // changes the colours everywhere; the diagonal blue bands add hard edges.
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                source.setPixel(x, y, qRgb(x * 255 / 800, y * 255 / 600, (x + y) % 256 < 128 ? 40 : 200));
        const QByteArray file = fixtures::jpeg(source);
        const LoadedPicture small = pictures::decodeJpeg(file, target);
        QVERIFY2(small.ok(), qPrintable(small.error));
        QCOMPARE(small.image.size(), expected);
        const QImage reference = QImage::fromData(file).scaled(expected, Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation);
        const double mean = fixtures::meanDifference(small.image, reference);
        // The two routes filter the band edges differently, so the pixels are not expected to be
        // equal, only close on average.
        QVERIFY2(mean < 8, qPrintable(QString::number(mean)));
    }

    // The loader reads a JPEG file in pieces while it decodes; the picture
    // is the one the whole file's bytes give, in every layout of the file.
    void readInPiecesMatchesWholeFile_data()
    {
        QTest::addColumn<JpegOptions>("options");
        QTest::addColumn<QSize>("target");
        QTest::newRow("baseline, scaled down") << JpegOptions{} << QSize(500, 500);
        QTest::newRow("progressive, scaled down") << JpegOptions{.progressive = true} << QSize(500, 500);
        QTest::newRow("cmyk, scaled down") << JpegOptions{.space = JpegOptions::Cmyk} << QSize(333, 333);
        QTest::newRow("turned, scaled down") << JpegOptions{.orientation = 6} << QSize(500, 500);
        QTest::newRow("natural size") << JpegOptions{} << QSize();
        QTest::newRow("scaled up") << JpegOptions{} << QSize(1800, 1400);
    }
    void readInPiecesMatchesWholeFile()
    {
        QFETCH(JpegOptions, options);
        QFETCH(QSize, target);
        const QByteArray file = fixtures::jpeg(fixtures::noisy(900, 700), options);
        // Noise compresses badly, which makes the file large. Without this check a small file
        // could pass the test after a single read.
        QVERIFY(file.size() > 256 * 1024); // many pieces
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(fixtures::writeFile(path, file));
        const LoadedPicture read = loadPicture(path, target);
        const LoadedPicture whole = pictures::decodeJpeg(file, target);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY2(whole.ok(), qPrintable(whole.error));
        // The comparison is exact, with no tolerance: where the bytes come from must not change a
        // single pixel.
        QCOMPARE(read.image, whole.image);
    }

    // A decode begun before its picture is wanted waits at its gate, then
    // gives the same picture once opened, or gives up when cancelled.
    void decodeBehindAGate_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("opened");
        for (const char* layout : {"baseline", "progressive", "bitmap"}) {
            QTest::addRow("%s, opened", layout) << QString::fromLatin1(layout) << true;
            QTest::addRow("%s, cancelled", layout) << QString::fromLatin1(layout) << false;
        }
    }
    void decodeBehindAGate()
    {
        QFETCH(QString, layout);
        QFETCH(bool, opened);
        const QImage picture = fixtures::noisy(900, 700);
        QTemporaryDir dir;
        const QString path = dir.filePath(layout == "bitmap" ? QStringLiteral("p.bmp") : QStringLiteral("p.jpg"));
        QVERIFY(fixtures::writeFile(path, layout == "bitmap" ? fixtures::bmp(picture)
                                                             : fixtures::jpeg(picture, {.progressive = layout == "progressive"})));
        const QSize target(500, 500);
        pictures::DecodeGate gate(1, 2);
        std::atomic<bool> done{false};
        // Written by the decoding thread and read here only after the join, which is what makes
        // the plain variable usable from both.
        LoadedPicture gated;
        std::thread decoding([&] {
            // `loadPicture` takes no gate argument; the scope puts the gate in force on this
            // thread for as long as the call lasts.
            const pictures::DecodeGate::Scope behind(&gate);
            gated = loadPicture(path, target);
            done = true;
        });
        QDeadlineTimer deadline(10000);
        // Ends when the decode reaches the gate, when it finishes without stopping there, or after
        // ten seconds, so a decoder that ignores the gate fails the test and does not hang it.
        while (!gate.waiting() && !done && !deadline.hasExpired())
            std::this_thread::yield();
        // Taken before the gate is opened or cancelled, since afterwards the decode moves on and
        // the waiting can no longer be observed.
        const bool waited = gate.waiting() && !done;
        // Must come before the join: a decode still held at the gate would never end, and the join
        // would block for good.
        opened ? gate.open() : gate.cancel();
        decoding.join();
        // Checked only after the join because a failing QVERIFY returns at once, and destroying a
        // thread that is still joinable terminates the program.
        QVERIFY(waited);
        if (opened) {
            QVERIFY2(gated.ok(), qPrintable(gated.error));
            // This second load runs on the test's own thread, outside the scope, so it gives the
            // ungated picture to compare with.
            QCOMPARE(gated.image, loadPicture(path, target).image);
        } else {
            QVERIFY(!gated.ok());
        }
    }

    // libjpeg only warns about these; the loader must call them failures,
    // not show a grey or smeared picture.
    void damagedFilesAreErrors_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        const QByteArray good = fixtures::jpeg(fixtures::quadrants(256, 256));
        const QByteArray progressive = fixtures::jpeg(fixtures::quadrants(256, 256), {.progressive = true});
        // Two thirds of the file keep the header and the start of the scan, so decoding begins
        // normally and runs out of data part way.
        QTest::newRow("cut in the scan") << good.left(good.size() * 2 / 3) << "Premature end";
        QTest::newRow("cut progressive") << progressive.left(progressive.size() / 2) << "Premature end";
        QTest::newRow("cut in the header") << good.left(100) << "";
        QByteArray garbage = good;
        const qsizetype mid = garbage.size() / 2;
        // Inserts the restart markers RST0 and RST5 at an even offset near the middle: a file of
        // 1001 bytes has mid 500, one of 1003 has 501 and uses 500. The rest of the file stays
        // whole, so this is corruption without a premature end.
        garbage.insert(mid - mid % 2, QByteArray("\xFF\xD0\xFF\xD5", 4));
        QTest::newRow("stray restart markers") << garbage << "Corrupt JPEG data";
    }
    void damagedFilesAreErrors()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        const LoadedPicture p = pictures::decodeJpeg(file, QSize(100, 100));
        QVERIFY(!p.ok());
        // Rows decoded before the damage must not be handed out along with the error.
        QVERIFY(p.image.isNull());
        QVERIFY2(p.error.contains(message), qPrintable(p.error));
    }

    // The header is refused before anything of the claimed size exists.
    void pixelCap_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // 65500 is the longest side libjpeg accepts, so the library itself would let this pass.
        // The product, 4,290,250,000 pixels, does not fit a signed 32-bit integer.
        QTest::newRow("65500 square") << 65500 << 65500;
        // 100,010,000 pixels, with sides far below libjpeg's own limit, so only the pixel count
        // can refuse it.
        QTest::newRow("just over the cap") << 10001 << 10000;
        QTest::newRow("long strip") << 65500 << 2000;
    }
    void pixelCap()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // The file is a real 16 x 16 picture whose header claims the larger size, so the test
        // itself needs no large image.
        const QByteArray bomb = fixtures::withJpegSize(fixtures::jpeg(fixtures::quadrants(16, 16)), width, height);
        // The target is modest on purpose: the refusal must follow from the claimed size, however
        // small the wanted result.
        const LoadedPicture p = pictures::decodeJpeg(bomb, QSize(1920, 1080));
        QVERIFY(!p.ok());
        QVERIFY2(p.error.contains(QStringLiteral("too large")), qPrintable(p.error));
    }
};

FLICKMARROW_TEST(TestJpeg)
#include "test_jpeg.moc"
