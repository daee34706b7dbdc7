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
};
FLICKMARROW_TEST(TestPictureView)

#include "test_pictureview.moc"
