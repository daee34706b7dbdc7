// The presentation window's own picture: hills and a lake, drawn by the program.
#include "testrun/builtinpicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// A ridge line across the whole width: a sum of slow waves around `base`.
QPainterPath ridge(double base, double amplitude, double phase, int width, int height)
{
    // The path starts and ends on the bottom edge, so filling it paints everything below the ridge
    // line.
    QPainterPath path;
    path.moveTo(0, height);
    // The last point lands on the right edge only when the width is a multiple of 8, as 1024 is.
    for (int x = 0; x <= width; x += 8) {
        const double t = x / double(width);
        // The weights add up to 1, which keeps y within `amplitude` of `base`: 330 and 70 give 260
        // to 400.
        const double y = base - amplitude * (0.6 * std::sin(t * 5.1 + phase) + 0.3 * std::sin(t * 11.7 + 2 * phase) + 0.1 * std::sin(t * 23.3 + 3 * phase));
        path.lineTo(x, y);
    }
    path.lineTo(width, height);
    path.closeSubpath();
    return path;
}

} // namespace

QImage builtInPicture()
{
    const int w = 1024, h = 768, horizon = 470;
    // The pixels start uninitialised; the sky and the ridge fills together cover them all.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0.0, QColor(150, 180, 205));
    sky.setColorAt(1.0, QColor(222, 228, 226));
    p.fillRect(0, 0, w, horizon, sky);

    QRadialGradient sun(760, 170, 90);
    sun.setColorAt(0.0, QColor(250, 246, 228));
    sun.setColorAt(0.4, QColor(244, 238, 214, 180));
    sun.setColorAt(1.0, QColor(240, 236, 220, 0));
    // The glow is fully transparent at radius 90, inside this rectangle, so no edge shows.
    p.fillRect(600, 60, 320, 240, sun);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 172, 180));
    p.drawPath(ridge(330, 70, 0.4, w, h));
    p.setBrush(QColor(120, 140, 130));
    // Its fill stays visible wherever the meadow's edge dips below the lake's end at 600.
    p.drawPath(ridge(400, 45, 1.9, w, h));

    QLinearGradient lake(0, horizon, 0, 600);
    lake.setColorAt(0.0, QColor(170, 190, 200));
    lake.setColorAt(1.0, QColor(110, 135, 150));
    p.fillRect(0, horizon, w, 600 - horizon, lake);
    p.setPen(QPen(QColor(200, 212, 216, 120), 2));
    for (int i = 0; i < 14; ++i) {
        const int y = horizon + 12 + i * 9;
        // Streaks start below 824 and are at most 199 long, ending inside the width; the last lies
        // at y = 599.
        const int x = (i * 137) % (w - 200);
        p.drawLine(x, y, x + 60 + (i * 53) % 140, y);
    }

    // Without this the streaks' pen would outline the meadow.
    p.setPen(Qt::NoPen);
    QLinearGradient meadow(0, 560, 0, h);
    meadow.setColorAt(0.0, QColor(112, 138, 92));
    meadow.setColorAt(1.0, QColor(78, 100, 64));
    p.setBrush(meadow);
    p.drawPath(ridge(640, 50, 3.2, w, h));
    p.end();
    return image;
}
