// Drawing the picture area: the picture fitted and centred on its background.
#include "presentation/picturearea.h"

#include "pictures/pictureloader.h"

#include <QPainter>
#include <QRegion>

namespace presentation {

bool drawFitted(QPainter& painter, QSize size, const QImage& picture, const QImage& scaled,
                const QColor& background)
{
    const QRect target = fitRect(picture.size(), size);
    const QRegion around = QRegion(QRect(QPoint(0, 0), size)).subtracted(QRegion(target));
    for (const QRect& r : around)
        painter.fillRect(r, background);
    if (target.isEmpty())
        return true;
    if (target.size() == picture.size()) {
        painter.drawImage(target.topLeft(), picture);
        return true;
    }
    if (scaled.size() == target.size()) {
        painter.drawImage(target.topLeft(), scaled);
        return true;
    }
    // A smooth scale of a screen-sized picture takes 10-30 ms: the rough one
    // keeps the picture on screen meanwhile instead of leaving the area bare.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, picture);
    painter.restore();
    return false;
}

} // namespace presentation
