// What a presenter needs of the picture area, and the area's fitted drawing.
#pragma once
#include <QColor>
#include <QImage>

class QPainter;
class QWidget;

namespace presentation {

// What a presenter needs of the picture area it puts on screen: the widget
// (its native window, its size), the picture it holds, and the drawing of
// the area itself, so that every method shows exactly the same pixels.
class PictureArea {
public:
    virtual ~PictureArea() = default;

    virtual QWidget* areaWidget() = 0;
    virtual const QImage& areaPicture() const = 0;
    virtual QColor areaBackground() const = 0;
    // Draws the area as it stands, on a device of the area's size (logical
    // pixels). Returns false when the picture was scaled roughly because its
    // smooth scaling is not ready yet; the area asks to be drawn again once
    // it is.
    virtual bool drawArea(QPainter& painter) = 0;
    // From now on a presenter puts the area on screen in a native window
    // of its own, and the toolkit must not paint there.
    virtual void setPresenterDriven(bool driven) = 0;
};

// The area's drawing: `picture` fitted into `size` with its aspect kept and
// centred, `background` around it. `scaled` is the picture already scaled to
// the fitted size, if at hand; without it, a picture at another size is
// scaled fast (no smoothing), and the result is false.
bool drawFitted(QPainter& painter, QSize size, const QImage& picture, const QImage& scaled,
                const QColor& background);

} // namespace presentation
