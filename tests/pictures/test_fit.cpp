// Tests of fitting pictures to the screen: fitted size, format by extension, threads.
#include "pictures/picturedecoders.h"
#include "picturefixtures.h"
#include "support/testmain.h"

#include <QTemporaryDir>

#include <thread>
#include <vector>

// Checks how a picture gets its place and size on the screen, from the bare arithmetic up to whole
// loads from disk. The fitRect tests fix the rounding rules, and the loading tests then expect
// images of exactly such a fitted size. Files are written to a temporary directory with contents
// that suit their extension, because the extension selects the decoder. The last test loads a
// mixed batch on four threads and compares it with loads done one after another.
class TestFit : public QObject {
    Q_OBJECT
private slots:
    void fitRect_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("expected");
        // One side fills the client and the other follows from the aspect: 800 * 500 / 1000 = 400
        // high, with (600 - 400) / 2 = 100 left above.
        QTest::newRow("wide in landscape") << QSize(1000, 500) << QSize(800, 600) << QRect(0, 100, 800, 400);
        QTest::newRow("tall in landscape") << QSize(500, 1000) << QSize(800, 600) << QRect(250, 0, 300, 600);
        QTest::newRow("square in landscape") << QSize(300, 300) << QSize(801, 600) << QRect(100, 0, 600, 600);
        QTest::newRow("square in portrait") << QSize(300, 300) << QSize(600, 801) << QRect(0, 100, 600, 600);
        QTest::newRow("tiny enlarged") << QSize(4, 3) << QSize(640, 480) << QRect(0, 0, 640, 480);
        QTest::newRow("huge reduced") << QSize(60000, 40000) << QSize(1920, 1080) << QRect(150, 0, 1620, 1080);
        // 100 * 2 / 3 is 66.67 and is cut to 66, leaving 34 / 2 = 17 above. Rounding to the
        // nearest would give 67 and 16.
        QTest::newRow("height truncated") << QSize(3, 2) << QSize(100, 100) << QRect(0, 17, 100, 66);
        QTest::newRow("width truncated") << QSize(2, 3) << QSize(100, 100) << QRect(17, 0, 66, 100);
        // The free width is 101 - 50 = 51, and half of it is cut to 25, so the spare pixel ends up
        // on the right.
        QTest::newRow("odd free space rounds down") << QSize(100, 100) << QSize(101, 50) << QRect(25, 0, 50, 50);
        QTest::newRow("same aspect fills") << QSize(1024, 768) << QSize(640, 480) << QRect(0, 0, 640, 480);
        // The height of 0.8 is cut to 0. The rectangle keeps its width and position, unlike the
        // null rectangle expected when the picture or the client is empty.
        QTest::newRow("line picture") << QSize(1000, 1) << QSize(800, 600) << QRect(0, 300, 800, 0);
        QTest::newRow("zero-sized client") << QSize(100, 100) << QSize(0, 0) << QRect();
        QTest::newRow("zero-height client") << QSize(100, 100) << QSize(800, 0) << QRect();
        QTest::newRow("empty picture") << QSize(0, 10) << QSize(800, 600) << QRect();
    }
    void fitRect()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, client);
        QFETCH(QRect, expected);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would hide it.
        QCOMPARE(::fitRect(picture, client), expected);
    }

    void extensionDecidesFormat_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("format");
        using pictures::Format;
        QTest::newRow("bmp") << "bmp" << int(Format::Bmp);
        QTest::newRow("BMP") << "BMP" << int(Format::Bmp);
        QTest::newRow("Ico") << "Ico" << int(Format::Ico);
        QTest::newRow("wmf") << "wmf" << int(Format::Wmf);
        QTest::newRow("EMF") << "EMF" << int(Format::Emf);
        QTest::newRow("jpg") << "jpg" << int(Format::Jpeg);
        QTest::newRow("JPeG") << "JPeG" << int(Format::Jpeg);
        QTest::newRow("png") << "png" << int(Format::Unknown);
        // The extension has to match as a whole, apart from case: "jpe" is not taken as a short
        // form of "jpeg".
        QTest::newRow("jpe") << "jpe" << int(Format::Unknown);
        QTest::newRow("none") << "" << int(Format::Unknown);
    }
    void extensionDecidesFormat()
    {
        QFETCH(QString, extension);
        QFETCH(int, format);
        QCOMPARE(int(pictures::formatFromExtension(extension)), format);
    }

    // The result is ready to draw: exactly the fitted size, both when the
    // picture is reduced and when it is enlarged.
    void loadedAtFittedSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QSize>("expected");
        // The source is 320 by 160, twice as wide as high, so a square target of 100 is filled in
        // width and the height becomes 50. An empty target, as in the last row, leaves the size
        // alone.
        QTest::newRow("jpeg reduced") << "p.JPG" << QSize(100, 100) << QSize(100, 50);
        QTest::newRow("jpeg enlarged") << "p.jpeg" << QSize(1000, 1000) << QSize(1000, 500);
        QTest::newRow("bmp reduced") << "p.Bmp" << QSize(100, 100) << QSize(100, 50);
        QTest::newRow("bmp enlarged") << "p.bmp" << QSize(800, 600) << QSize(800, 400);
        QTest::newRow("natural size") << "p.jpg" << QSize() << QSize(320, 160);
    }
    void loadedAtFittedSize()
    {
        QFETCH(QString, name);
        QFETCH(QSize, target);
        QFETCH(QSize, expected);
        QTemporaryDir dir;
        const QImage source = fixtures::quadrants(320, 160);
        // Among the names in the table only those ending in "bmp", in whatever case, match. The
        // contents have to follow the extension, since a mismatch is refused.
        const bool isBmp = name.endsWith(QStringLiteral("mp"), Qt::CaseInsensitive);
        QVERIFY(fixtures::writeFile(dir.filePath(name), isBmp ? fixtures::bmp(source) : fixtures::jpeg(source)));
        const LoadedPicture p = loadPicture(dir.filePath(name), target);
        QVERIFY2(p.ok(), qPrintable(p.error));
        QCOMPARE(p.image.size(), expected);
        // The centres of the quadrants lie far from the colour borders, so blending from scaling
        // does not reach them. The default tolerance leaves room for JPEG loss.
        for (int q = 0; q < 4; ++q)
            QVERIFY(fixtures::near(fixtures::quadrantColour(p.image, q), fixtures::quadrantColour(source, q)));
    }

    // The image buffer decodes a batch on several threads at once.
    void parallelLoadsAgree()
    {
        QTemporaryDir dir;
        QStringList paths;
        const QImage source = fixtures::quadrants(640, 480);
        for (int i = 0; i < 4; ++i) {
            // Three paths are added per round, so round i owns indexes 3 * i to 3 * i + 2: JPEG,
            // BMP, ICO. Odd rounds use the other variant of each: progressive, 32 bits, PNG entry.
            paths << dir.filePath(QStringLiteral("p%1.jpg").arg(i)) << dir.filePath(QStringLiteral("p%1.bmp").arg(i))
                  << dir.filePath(QStringLiteral("p%1.ico").arg(i));
            QVERIFY(fixtures::writeFile(paths[3 * i], fixtures::jpeg(source, {.progressive = i % 2 == 1})));
            QVERIFY(fixtures::writeFile(paths[3 * i + 1], fixtures::bmp(source, {.bits = i % 2 ? 32 : 24})));
            QVERIFY(fixtures::writeFile(paths[3 * i + 2], fixtures::ico({{source.scaled(64, 64), i % 2 == 1}})));
        }
        QStringList many;
        // Eight copies of the 12 paths make 96 loads, 24 for each thread. Thread 0 takes positions
        // 0, 4 and 8 of each copy: p0.jpg, p1.bmp and p2.ico. The others likewise get one file of
        // each kind, so different decoders run side by side.
        for (int i = 0; i < 8; ++i)
            many << paths;
        const auto load = [](const QString& path) { return loadPicture(path, QSize(200, 150)); };
        // Threads of the test's own (not Qt's pool, whose hand-off of
        // results ThreadSanitizer cannot see), each loading every fourth.
        QList<LoadedPicture> results(many.size());
        // The results list has its full length before the threads start, and each thread writes
        // only its own elements. It must not be copied while they run, as [] on a shared QList
        // detaches it.
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (qsizetype i = t; i < many.size(); i += 4)
                    results[i] = load(many[i]);
            });
        // Joining comes before any check: a failed QVERIFY returns from the function, and
        // destroying a thread not yet joined ends the program.
        for (std::thread& thread : threads)
            thread.join();
        for (qsizetype i = 0; i < results.size(); ++i) {
            QVERIFY2(results[i].ok(), qPrintable(results[i].error));
            // The file is loaded again on this thread alone, and the two images must be equal
            // pixel for pixel.
            QCOMPARE(results[i].image, load(many[i]).image);
        }
    }
};

FLICKMARROW_TEST(TestFit)
#include "test_fit.moc"
