// The About box's picture, a blue-toned eye painted by the program.
#include "app/aboutpicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

// Paints from back to front, each layer over the last: background, white of the eye, iris, fibres,
// pupil, highlight and lid outline. One path serves as the shape of the white, the clip for the
// iris and the outline, so changing it alters all three together.
QImage aboutPicture()
{
    QImage image(340, 340, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient sky(170, 170, 240);
    sky.setColorAt(0, QColor(40, 70, 120));
    sky.setColorAt(1, QColor(8, 18, 40));
    p.fillRect(image.rect(), sky);

    // The white of the eye between two lids.
    QPainterPath eye;
    eye.moveTo(20, 170);
    eye.quadTo(170, 40, 320, 170);
    eye.quadTo(170, 300, 20, 170);
    p.fillPath(eye, QColor(225, 232, 245));
    // The path's edge passes 65 pixels above and below the centre, so without the clip the iris of
    // radius 78 would spill over the lids.
    p.setClipPath(eye);

    // The iris: rings of blue with fine radial fibres.
    QRadialGradient iris(170, 170, 78);
    iris.setColorAt(0.0, QColor(120, 190, 255));
    iris.setColorAt(0.6, QColor(40, 110, 200));
    iris.setColorAt(1.0, QColor(10, 40, 90));
    p.setBrush(iris);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(170, 170), 78, 78);
    p.setPen(QPen(QColor(170, 220, 255, 90), 1.2));
    for (int i = 0; i < 72; ++i) {
        const double a = i * 2 * M_PI / 72;
        p.drawLine(QPointF(170 + 30 * std::cos(a), 170 + 30 * std::sin(a)),
                   QPointF(170 + 74 * std::cos(a), 170 + 74 * std::sin(a)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(5, 8, 20));
    p.drawEllipse(QPointF(170, 170), 30, 30);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QPointF(190, 148), 11, 9);
    // The outline is centred on the path; the clip would cut off its outer half.
    p.setClipping(false);

    p.setPen(QPen(QColor(15, 25, 50), 5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(eye);
    p.end();
    return image;
}
