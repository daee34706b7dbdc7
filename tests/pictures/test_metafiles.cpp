// Tests of EMF and WMF pictures: a drawn scene, mapping modes, text spacing, damage.
#include "metafilewriter.h"
#include "pictures/picturedecoders.h"
#include "pictures/recordbytes.h"
#include "support/testmain.h"

#include <QPainter>

#include <climits>

using fixtures::EmfWriter;
using fixtures::Params;
using fixtures::WmfWriter;

namespace {
const QColor kTransparent(0, 0, 0, 0);

// A 2 x 2 bitmap: green, yellow / cyan, magenta.
QImage fourColours()
{
    // Four different colours reveal a bitmap that is drawn upside down, mirrored or with red and
    // blue exchanged.
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 255, 0));
    image.setPixel(1, 0, qRgb(255, 255, 0));
    image.setPixel(0, 1, qRgb(0, 255, 255));
    image.setPixel(1, 1, qRgb(255, 0, 255));
    return image;
}

bool sameColour(QColor got, QColor expected)
{
    if (expected.alpha() == 0)
        return got.alpha() == 0;
    return got.alpha() == 255 && qAbs(got.red() - expected.red()) <= 8 && qAbs(got.green() - expected.green()) <= 8
           && qAbs(got.blue() - expected.blue()) <= 8;
}

bool dark(QRgb c)
{
    // Black text passes, but so do pure red with a grey value of 87 and pure blue with 39. An area
    // searched for ink must therefore hold nothing but text.
    return qAlpha(c) > 128 && qGray(c) < 100;
}

// Topmost row with ink, and the leftmost and rightmost ink columns, inside `area`.
struct Ink {
    // -1 means that no ink was found.
    int top = -1, left = -1, right = -1;
};
Ink inkIn(const QImage& image, const QRect& area)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (dark(image.pixel(x, y))) {
                // Rows are scanned from the top, so the first dark pixel fixes this value for
                // good.
                if (ink.top < 0)
                    ink.top = y;
                // A plain minimum would keep the initial -1 for ever, hence the test. The maximum
                // for the right edge works from -1 without one.
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

int blueRowsAt(const QImage& image, int x)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb c = image.pixel(x, y);
        // The condition counts as 0 or 1. On a column that crosses a horizontal line, the sum is
        // the thickness of the line.
        n += qAlpha(c) > 128 && qBlue(c) > 128 && qRed(c) < 128 && qGreen(c) < 128;
    }
    return n;
}

// The shared test picture, 200 x 100 mm on a 1000 x 500 pixel device,
// drawn in logical units of half a pixel:
// left half red; a blue line 20 pixels thick at y 50 from x 600 to 950;
// the four-colour bitmap over (600, 200)-(800, 400); "ÄÄ" at (600, 425),
// "AA" at (800, 425), 50 pixels high; a green square (900, 200)-(1000, 400).
QByteArray sceneEmf()
{
    EmfWriter w(QRect(0, 0, 20000, 10000), QSize(1000, 500), QSize(200, 100));
    w.add(17, Params().u32(8));                             // MM_ANISOTROPIC
    w.add(9, Params().i32(2000).i32(1000));                 // window extent
    w.add(11, Params().i32(1000).i32(500));                 // viewport extent
    w.add(39, Params().u32(1).u32(0).u32(0x0000FF).u32(0)); // red brush
    w.add(38, Params().u32(2).u32(5).i32(0).i32(0).u32(0)); // null pen
    w.add(37, Params().u32(1));
    w.add(37, Params().u32(2));
    w.add(43, Params().rect(0, 0, 1000, 1000));
    w.add(38, Params().u32(3).u32(0).i32(40).i32(0).u32(0xFF0000)); // blue pen, 40 units wide
    w.add(37, Params().u32(3));
    w.add(27, Params().i32(1200).i32(100));
    w.add(54, Params().i32(1900).i32(100));
    w.stretchDiBits(QRect(1200, 400, 400, 400), fourColours());
    Params font;
    font.u32(4).i32(-100).i32(0).i32(0).i32(0).i32(400).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    font.utf16(QStringLiteral("DejaVu Sans"));
    while (font.b.size() < 4 + 92)
        font.u8(0);
    w.add(82, font);
    w.add(37, Params().u32(4));
    w.add(18, Params().u32(1)); // transparent text background
    w.extTextOutW(QPoint(1200, 850), QString::fromUtf8("\u00C4\u00C4"));
    w.extTextOutW(QPoint(1600, 850), QStringLiteral("AA"));
    w.add(39, Params().u32(5).u32(0).u32(0x00FF00).u32(0)); // green brush
    w.add(37, Params().u32(5));
    w.add(37, Params().u32(2));
    w.add(43, Params().rect(1800, 400, 2000, 800));
    return w.finish();
}

QByteArray sceneWmf(bool placeable)
{
    WmfWriter w(QRect(0, 0, 2000, 1000), 1440, placeable);
    w.add(0x020B, Params().i16(0).i16(0));               // window origin (y, x)
    w.add(0x020C, Params().i16(1000).i16(2000));         // window extent (y, x)
    w.add(0x02FC, Params().u16(0).u32(0x0000FF).u16(0)); // red brush: slot 0
    w.add(0x02FA, Params().u16(5).i16(0).i16(0).u32(0)); // null pen: slot 1
    w.add(0x012D, Params().u16(0));
    w.add(0x012D, Params().u16(1));
    w.add(0x041B, Params().i16(1000).i16(1000).i16(0).i16(0));   // bottom, right, top, left
    w.add(0x02FA, Params().u16(0).i16(40).i16(0).u32(0xFF0000)); // blue pen: slot 2
    w.add(0x02FC, Params().u16(1).u32(0).u16(0));                // null brush: slot 3
    w.add(0x012D, Params().u16(2));
    w.add(0x012D, Params().u16(3));
    w.add(0x0214, Params().i16(100).i16(1200));
    w.add(0x0213, Params().i16(100).i16(1900));
    const QImage bitmap = fourColours();
    w.add(0x0F43, Params().u32(0x00CC0020).u16(0).i16(2).i16(2).i16(0).i16(0).i16(400).i16(400).i16(400).i16(1200).bytes(fixtures::dibHeader(bitmap)).bytes(fixtures::dibRows(bitmap)));
    Params font;
    font.i16(-100).i16(0).i16(0).i16(0).i16(400).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    font.bytes(QByteArray("DejaVu Sans").leftJustified(32, '\0'));
    w.add(0x02FB, font); // slot 4
    w.add(0x012D, Params().u16(4));
    w.add(0x0102, Params().u16(1));
    w.add(0x0521, Params().i16(2).bytes("\xC4\xC4").i16(850).i16(1200)); // Windows-1252 "ÄÄ"
    w.add(0x0521, Params().i16(2).bytes("AA").i16(850).i16(1600));
    // Slot 0 is free again after the delete: the next object takes it.
    w.add(0x01F0, Params().u16(0));
    w.add(0x02FC, Params().u16(0).u32(0x00FF00).u16(0));
    w.add(0x012D, Params().u16(0));
    w.add(0x012D, Params().u16(1));
    w.add(0x041B, Params().i16(800).i16(2000).i16(400).i16(1800));
    return w.finish();
}

// A single-shape EMF on a 1000 x 500 pixel device (5 pixels per mm), in
// device units unless the records say otherwise.
EmfWriter plainEmf()
{
    EmfWriter w(QRect(0, 0, 20000, 10000), QSize(1000, 500), QSize(200, 100));
    w.add(39, Params().u32(1).u32(0).u32(0x0000FF).u32(0));
    w.add(37, Params().u32(1));
    // The high bit marks a stock object, which needs no creating record. With it, callers get
    // shapes in plain red without an outline.
    w.add(37, Params().u32(0x80000008)); // NULL_PEN
    return w;
}
} // namespace

class TestMetafiles : public QObject {
    Q_OBJECT
private slots:
    void scene_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("emf");
        QTest::newRow("emf") << sceneEmf() << true;
        QTest::newRow("placeable wmf") << sceneWmf(true) << false;
        QTest::newRow("bare wmf") << sceneWmf(false) << false;
    }
    void scene()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, emf);
        const auto decode = emf ? pictures::decodeEmf : pictures::decodeWmf;
        const LoadedPicture p = decode(file, QSize(1000, 500));
        QVERIFY2(p.ok(), qPrintable(p.error));
        const QImage& img = p.image;
        QCOMPARE(img.size(), QSize(1000, 500));
        const QList<std::pair<QPoint, QColor>> expected{
            {{250, 250}, Qt::red}, {{490, 480}, Qt::red}, {{520, 250}, kTransparent}, {{775, 50}, Qt::blue}, {{775, 80}, kTransparent}, {{650, 250}, QColor(0, 255, 0)}, {{750, 250}, Qt::yellow}, {{650, 350}, Qt::cyan}, {{750, 350}, Qt::magenta}, {{950, 300}, QColor(0, 255, 0)}, {{850, 300}, kTransparent}};
        for (const auto& [at, colour] : expected)
            QVERIFY2(sameColour(img.pixelColor(at), colour),
                     qPrintable(QStringLiteral("(%1, %2) is %3").arg(at.x()).arg(at.y()).arg(img.pixelColor(at).name(QColor::HexArgb))));
        // Pen widths are in logical units: 40 units are 20 pixels here.
        QVERIFY(qAbs(blueRowsAt(img, 775) - 20) <= 2);
        // The umlauts reach above the plain capitals: the text was decoded.
        const Ink umlauts = inkIn(img, QRect(600, 405, 195, 95)), plain = inkIn(img, QRect(800, 405, 195, 95));
        QVERIFY(umlauts.top >= 0 && plain.top >= 0);
        QVERIFY2(umlauts.top < plain.top - 3, qPrintable(QStringLiteral("%1 %2").arg(umlauts.top).arg(plain.top)));
        QVERIFY(plain.right - plain.left > 40); // two glyphs of a 50-pixel font
    }

    // The frame decides the picture's size and aspect.
    void frameAndAspect()
    {
        const QByteArray emf = sceneEmf(), wmf = sceneWmf(true);
        // 200 mm / 25.4 * 96 is 755.9 and 100 mm gives 377.9.
        QCOMPARE(pictures::decodeEmf(emf, QSize()).image.size(), QSize(756, 378)); // 200 x 100 mm at 96 dpi
        QCOMPARE(pictures::decodeEmf(emf, QSize(400, 400)).image.size(), QSize(400, 200));
        // 2000 / 1440 * 96 is 133.3 and becomes 134, so a part of a pixel gets a whole one.
        QCOMPARE(pictures::decodeWmf(wmf, QSize()).image.size(), QSize(134, 67)); // 2000 x 1000 twips
        QCOMPARE(pictures::decodeWmf(wmf, QSize(300, 600)).image.size(), QSize(300, 150));
        // The loader finds them by extension like any picture.
        QVERIFY(pictures::decodePicture(emf, pictures::Format::Emf, QSize(100, 100)).ok());
        QVERIFY(pictures::decodePicture(wmf, pictures::Format::Wmf, QSize(100, 100)).ok());
    }

    void emfMapping_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<QPoint>("outside");
        {
            EmfWriter w = plainEmf(); // moved right by the world transform
            // The six numbers are the 2 x 2 matrix followed by the shift. The identity with a
            // shift of 500 moves the square from the left half to the right half.
            w.add(35, Params().f32(1).f32(0).f32(0).f32(1).f32(500).f32(0));
            w.add(43, Params().rect(0, 0, 500, 500));
            QTest::newRow("world transform") << w.finish() << QPoint(750, 250) << QPoint(250, 250);
        }
        {
            EmfWriter w = plainEmf(); // tenths of a millimetre, counting upwards
            w.add(17, Params().u32(2));
            // 1000 tenths of a millimetre are 100 mm, or 500 pixels. As y counts upwards, -500
            // lies 250 pixels below the top.
            w.add(43, Params().rect(0, 0, 1000, -500));
            QTest::newRow("low metric") << w.finish() << QPoint(450, 200) << QPoint(250, 300);
        }
        {
            EmfWriter w = plainEmf(); // isotropic keeps the smaller scale
            // The extents ask for 10 pixels per unit across and 5 down. Both become 5, so the
            // rectangle is 500 pixels wide; with separate scales it would cover (600, 250) too.
            w.add(17, Params().u32(7));
            w.add(9, Params().i32(100).i32(100));
            w.add(11, Params().i32(1000).i32(500));
            w.add(43, Params().rect(0, 0, 100, 100));
            QTest::newRow("isotropic") << w.finish() << QPoint(450, 450) << QPoint(600, 250);
        }
        {
            EmfWriter w = plainEmf(); // clipped, then the clip restored away
            w.add(33);
            w.add(30, Params().rect(0, 0, 500, 250));
            w.add(43, Params().rect(0, 0, 1000, 500));
            // -1 goes back to the state saved last. The second rectangle shows at (900, 450) only
            // if the clip is gone, and (750, 100) shows that the first one was clipped.
            w.add(34, Params().i32(-1));
            w.add(43, Params().rect(0, 400, 1000, 500));
            QTest::newRow("clip and restore") << w.finish() << QPoint(900, 450) << QPoint(750, 100);
        }
        {
            EmfWriter w = plainEmf(); // the second triangle lies outside the first
            // After the bounds and the count come the points as 16-bit pairs. The slanted side
            // runs where x + y is 400, so (300, 300) lies beyond it, and (750, 250) is the centre
            // of the ellipse.
            w.add(86, Params().rect(0, 0, 0, 0).u32(3).i16(0).i16(0).i16(400).i16(0).i16(0).i16(400));
            w.add(42, Params().rect(600, 100, 900, 400));
            QTest::newRow("polygon16 and ellipse") << w.finish() << QPoint(750, 250) << QPoint(300, 300);
        }
        {
            EmfWriter w = plainEmf(); // a filled path of two lines
            w.add(59);
            w.add(27, Params().i32(0).i32(0));
            w.add(54, Params().i32(500).i32(0));
            w.add(54, Params().i32(0).i32(500));
            // The figure is closed before the path ends. Until the fill record, the lines are only
            // collected and nothing is painted.
            w.add(61);
            w.add(60);
            w.add(62, Params().rect(0, 0, 500, 500));
            QTest::newRow("filled path") << w.finish() << QPoint(100, 100) << QPoint(400, 400);
        }
    }
    void emfMapping()
    {
        QFETCH(QByteArray, file);
        QFETCH(QPoint, inside);
        QFETCH(QPoint, outside);
        const LoadedPicture p = pictures::decodeEmf(file, QSize(1000, 500));
        QVERIFY2(p.ok(), qPrintable(p.error));
        QVERIFY(sameColour(p.image.pixelColor(inside), Qt::red));
        QVERIFY(sameColour(p.image.pixelColor(outside), kTransparent));
    }

    // Per-character advances place each character where the file says.
    void characterSpacing()
    {
        // Returns the distance from the first to the last ink column of "II", drawn with the given
        // advances or, for an empty list, with the font's own.
        const auto spread = [](const QList<int>& dx) {
            EmfWriter w = plainEmf();
            w.add(18, Params().u32(1));
            w.extTextOutW(QPoint(100, 100), QStringLiteral("II"), dx);
            const LoadedPicture p = pictures::decodeEmf(w.finish(), QSize(1000, 500));
            const Ink ink = inkIn(p.image, QRect(0, 0, 1000, 500));
            return ink.right - ink.left;
        };
        const int natural = spread({}), wide = spread({300, 300});
        QVERIFY(natural > 0);
        // The first advance puts the second letter 300 pixels to the right, and its stroke adds a
        // few more. The second advance only moves the end of the text and leaves no ink.
        QVERIFY2(wide > 290 && wide < 320, qPrintable(QString::number(wide)));
        QVERIFY(wide > natural + 200);
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("emf");
        QTest::addColumn<QString>("message");
        const QByteArray emf = sceneEmf(), wmf = sceneWmf(true);
        QTest::newRow("emf cut") << emf.left(emf.size() - 10) << true << "truncated";
        // The closing record is 20 bytes long, so this file ends cleanly between two records. Only
        // the missing end record tells that it was cut.
        QTest::newRow("emf cut at a record") << emf.left(emf.size() - 20) << true << "truncated";
        QTest::newRow("emf header only") << emf.left(88) << true << "truncated";
        QByteArray badSize = emf;
        // A record starts with four bytes of type and four of size, so the size is at 88 + 4.
        // Three is less than those eight bytes and would lead the reader into the middle of the
        // record.
        badSize[88 + 4] = 3; // first record after the header: size 3
        badSize[88 + 5] = badSize[88 + 6] = badSize[88 + 7] = 0;
        QTest::newRow("emf record of odd size") << badSize << true << "damaged";
        QByteArray noFrame = plainEmf().finish();
        // Bytes 8 to 23 are the bounds and 24 to 39 the frame. Both must be empty, so that neither
        // can supply a size.
        for (int i = 8; i < 40; ++i) // empty bounds (0, 0, -1, -1) and frame
            noFrame[i] = i >= 16 && i < 24 ? char(0xFF) : char(0);
        QTest::newRow("emf without size") << noFrame << true << "no size";
        // The end record of a WMF takes 6 bytes, so a cut of 9 also damages the record before it.
        QTest::newRow("wmf cut") << wmf.left(wmf.size() - 9) << false << "truncated";
        QTest::newRow("wmf header only") << wmf.left(30) << false << "truncated";
        WmfWriter bare(QRect(0, 0, 10, 10), 1440, false);
        bare.add(0x041B, Params().i16(10).i16(10).i16(0).i16(0));
        // A rectangle is drawn, but with no placeable header and no window extent nothing says how
        // large the picture is.
        QTest::newRow("bare wmf without window") << bare.finish() << false << "no size";
    }
    void damaged()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, emf);
        QFETCH(QString, message);
        const LoadedPicture p = (emf ? pictures::decodeEmf : pictures::decodeWmf)(file, QSize(800, 600));
        QVERIFY(!p.ok());
        QVERIFY2(p.error.contains(message), qPrintable(p.error));
    }

    // A value the file gives at the end of its 32-bit range draws as the
    // ordinary value it comes to, with no arithmetic that overflows.
    void extremeValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("alike");
        QTest::addColumn<bool>("inked");
        // -214748364.8 degrees are -84.8 degrees and whole turns.
        QTest::newRow("font escapement -2^31") << fixtures::emfTurnedText(INT_MIN) << fixtures::emfTurnedText(-848) << true;
        // Qt takes no pen as wide as either; both draw what it draws then.
        QTest::newRow("pen width -2^31") << fixtures::emfLineWithPen(INT_MIN) << fixtures::emfLineWithPen(INT_MAX) << false;
    }
    void extremeValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, alike);
        QFETCH(bool, inked);
        const LoadedPicture p = pictures::decodeEmf(file, QSize(1000, 500));
        const LoadedPicture q = pictures::decodeEmf(alike, QSize(1000, 500));
        QVERIFY2(p.ok(), qPrintable(p.error));
        QVERIFY2(q.ok(), qPrintable(q.error));
        const QRect all(0, 0, 1000, 500);
        const Ink got = inkIn(p.image, all), expected = inkIn(q.image, all);
        QCOMPARE(expected.top >= 0, inked);
        const QString where = QStringLiteral("ink from (%1, %2) to x %3, expected from (%4, %5) to x %6")
                                  .arg(got.left)
                                  .arg(got.top)
                                  .arg(got.right)
                                  .arg(expected.left)
                                  .arg(expected.top)
                                  .arg(expected.right);
        QVERIFY2(qAbs(got.top - expected.top) <= 2 && qAbs(got.left - expected.left) <= 2
                     && qAbs(got.right - expected.right) <= 2,
                 qPrintable(where));
    }

    void windows1252Text()
    {
        // 0x80 and 0x9F are the telling bytes: Windows-1252 has the euro sign and a capital Y with
        // diaeresis there, where Latin-1 has control characters. 0xC4 and 0xE9 are the same in
        // both.
        QCOMPARE(pictures::fromWindows1252("\x80 \xC4\xE9\x9F"), QString::fromUtf8("\u20AC \u00C4\u00E9\u0178"));
    }
};

FLICKMARROW_TEST(TestMetafiles)
#include "test_metafiles.moc"
