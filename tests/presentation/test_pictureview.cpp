// Tests of the picture area: after resizing, drawn fast at once, then smoothly.
#include "support/testmain.h"
#include "presentation/pictureview.h"

#include <QPainter>

namespace {
// Single-pixel stripes: scaled fast they stay pure black and white, scaled
// smoothly they blend into greys.
QImage stripes(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, x % 2 ? 0xffffffff : 0xff000000);
    return picture;
}

// Within `rect`: every pixel black or white (a fast scale), and whether any
// blended one is there (a smooth scale).
struct Shades {
    bool onlyPure = true;
    bool blended = false;
};
Shades shades(const QImage& image, const QRect& rect)
{
    Shades s;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xffffff;
            if (p != 0 && p != 0xffffff) {
                s.onlyPure = false;
                s.blended = true;
            }
        }
    return s;
}
} // namespace

class TestPictureView : public QObject {
    Q_OBJECT
private slots:
    // After a change of size the picture is drawn at once, scaled fast over
    // its whole new place (no background showing where it belongs), and the
    // smooth scale follows by itself.
    void newSizeDrawsFastThenSmooth()
    {
        PictureView view;
        view.resize(200, 100);
        view.setPicture(stripes({200, 100}));
        QVERIFY(shades(view.grab().toImage(), view.pictureRect()).onlyPure);

        view.resize(300, 150); // as full screen does
        const QRect place = view.pictureRect();
        QCOMPARE(place, QRect(0, 0, 300, 150));
        // Every pixel of the picture's place black or white: the picture's,
        // never the background's grey.
        QVERIFY(shades(view.grab().toImage(), place).onlyPure);

        QTRY_VERIFY(shades(view.grab().toImage(), place).blended);
    }

    // The area's own drawing and the shared one are the same pixels.
    void drawAreaMatchesThePaint()
    {
        PictureView view;
        view.resize(320, 200);
        QImage picture(100, 100, QImage::Format_RGB32);
        picture.fill(Qt::red);
        view.setPicture(picture); // taller than wide: background left and right
        QImage drawn(view.size(), QImage::Format_RGB32);
        QPainter painter(&drawn);
        view.drawArea(painter);
        painter.end();
        QCOMPARE(view.grab().toImage().convertToFormat(QImage::Format_RGB32), drawn);
        QCOMPARE(QColor(drawn.pixel(5, 100)), view.palette().color(QPalette::Button));
        QCOMPARE(QColor(drawn.pixel(160, 100)), QColor(Qt::red));
    }

    // What shows in place of the picture: the background alone, a cross at
    // the centre, the instructions; never a pixel of the picture, which
    // comes back as it was. A presenter tells each apart by its key, and
    // the cross follows the area's size.
    void screensInPlaceOfThePicture()
    {
        PictureView view;
        view.resize(400, 300);
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::red);
        view.setPicture(picture);
        const QColor background = view.palette().color(QPalette::Button);
        const QColor ink = view.palette().color(QPalette::ButtonText);
        const auto drawn = [&] {
            QImage image(view.size(), QImage::Format_RGB32);
            QPainter painter(&image);
            view.drawArea(painter);
            return image;
        };
        const auto count = [](const QImage& image, const QColor& colour) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += QColor(image.pixel(x, y)) == colour;
            return n;
        };

        view.setScreen(PictureView::Screen::Blank);
        QImage shown = drawn();
        QCOMPARE(count(shown, background), 400 * 300);
        QVERIFY(view.areaPicture().isNull());

        view.setScreen(PictureView::Screen::Fixation);
        shown = drawn();
        QCOMPARE(QColor(shown.pixel(200, 150)), ink);
        QCOMPARE(QColor(shown.pixel(200, 145)), ink);
        QCOMPARE(QColor(shown.pixel(195, 150)), ink);
        QCOMPARE(QColor(shown.pixel(5, 5)), background);
        QCOMPARE(QColor(shown.pixel(195, 145)), background);
        QCOMPARE(count(shown, Qt::red), 0);
        const qint64 crossKey = view.areaPicture().cacheKey();
        QVERIFY(crossKey != picture.cacheKey());
        view.resize(800, 600);
        QCOMPARE(view.areaPicture().size(), QSize(800, 600));
        QCOMPARE(QColor(drawn().pixel(400, 300)), ink);

        view.setScreen(PictureView::Screen::Text, QStringLiteral("Press on each picture as soon as you see it."));
        shown = drawn();
        QVERIFY(count(shown, background) < 800 * 600);
        QCOMPARE(count(shown, Qt::red), 0);
        QVERIFY(view.areaPicture().cacheKey() != crossKey);

        view.setScreen(PictureView::Screen::Picture);
        QCOMPARE(view.areaPicture().cacheKey(), view.picture().cacheKey());
        QCOMPARE(QColor(drawn().pixel(400, 300)), QColor(Qt::red));
    }
};
FLICKMARROW_TEST(TestPictureView)

#include "test_pictureview.moc"
