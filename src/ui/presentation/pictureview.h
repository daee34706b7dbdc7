// The presentation window's picture area, whose presses and touches may be the subject's response.
#pragma once
#include <QFrame>
#include <QImage>
#include <QWidget>

#include "pictures/pictureloader.h"
#include "presentation/picturearea.h"

// The picture area of the presentation window: the current picture fitted
// to the client area with its aspect kept and centred on the button-face
// colour. A press of a mouse button (and, where the run takes touches, a
// touch) is reported as the subject's possible response; it counts at the
// press, since a click would only count at the release and add the time the
// button is held to every reaction time. The press carries the window
// system's time stamp of the event, so that a press that waited in the queue
// counts from when it was made.
//
// After a change of size (a resize, full screen on or off) the picture is
// first drawn scaled fast, and smoothly scaled on the next turn of the event
// loop: the area never waits bare for the smooth scale.
//
// A presenter may put the area on screen itself (presentation/): the view is
// then a native window that the toolkit does not paint.
class PictureView : public QWidget, public presentation::PictureArea {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // Where the picture lies in the client area.
    QRect pictureRect() const;
    // The picture is drawn at the area's size without scaling it now: it
    // was fitted to the area, or its smooth scale is ready.
    bool pictureFitted() const;
    // While withheld the area shows its background alone, so that nothing of
    // the picture reaches the screen before it is presented.
    void withholdPicture(bool withheld);
    bool pictureWithheld() const { return withheld_; }
    // What the area shows in place of the picture: nothing (the picture),
    // the background alone, a fixation cross, or a text (the run's
    // instructions). The picture is kept for when it comes back.
    enum class Screen { Picture,
                        Blank,
                        Fixation,
                        Text };
    void setScreen(Screen screen, const QString& text = {});
    Screen showing() const { return screen_; }

    QWidget* areaWidget() override { return this; }
    const QImage& areaPicture() const override;
    QColor areaBackground() const override;
    bool drawArea(QPainter& painter) override;
    void setPresenterDriven(bool driven) override;
    bool presenterDriven() const { return driven_; }
    // Touches are reported as touches (touched), once each: the mouse press
    // the system makes of a touch is not reported too. Off, a touch reaches
    // the area as the system's mouse press, as it always has.
    void setTouchResponses(bool on);

    QPaintEngine* paintEngine() const override;

signals:
    // A mouse button went down on the area.
    void pressed(quint64 timestamp, Qt::MouseButton button);
    // A touch began on the area (with touch responses on).
    void touched(quint64 timestamp);
    // After every paint: the picture is then in the window's surface.
    void painted();
    // The picture area has a new size (the window was shown, resized or
    // switched to or from full screen).
    void resized(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void scaleSmoothly();
    // The fixation cross or the text at the area's size, drawn when first
    // asked for at a size, so that a presenter uploads it once.
    void drawScreen() const;

    QImage picture_;
    // The picture at a size other than its own, made once per size.
    QImage scaled_;
    bool smoothScalePending_ = false;
    bool driven_ = false;
    bool withheld_ = false;
    Screen screen_ = Screen::Picture;
    QString text_;
    mutable QImage screenImage_;
    bool touches_ = false;
};

// A panel whose left press is reported with the window system's time stamp,
// as the picture's is; the surface on which a video plays.
class PressPanel : public QFrame {
    Q_OBJECT
public:
    explicit PressPanel(QWidget* parent = nullptr);

signals:
    void pressed(quint64 timestamp);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
