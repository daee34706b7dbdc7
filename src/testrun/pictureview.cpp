/*
 * Shows one picture centred in the widget and reports paints, resizes and left presses as signals.
 * setPicture converts the image once and requests a repaint; paintEvent then fits it to the
 * current size and keeps the scaled copy for later repaints.
 */
#include "testrun/pictureview.h"

#include "pictures/pictureloader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

QImage screenReady(QImage picture)
{
    // Qt's raster painting draws these two formats directly, so converting here spares each
    // repaint the work.
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (!picture.isNull() && picture.format() != format)
        picture.convertTo(format);
    return picture;
}

PictureView::PictureView(QWidget* parent)
    : QWidget(parent)
{
    // Every pixel is painted, picture or background, so Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void PictureView::setPicture(const QImage& picture)
{
    picture_ = screenReady(picture);
    // paintEvent compares only sizes, so a new picture with the same target size would otherwise
    // be drawn from the old scaled copy.
    scaled_ = QImage();
    update();
}

QRect PictureView::pictureRect() const
{
    return fitRect(picture_.size(), size());
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect target = pictureRect();
    const QRegion background = QRegion(rect()).subtracted(QRegion(target));
    for (const QRect& r : background)
        painter.fillRect(r, palette().color(QPalette::Button));
    if (!target.isEmpty()) {
        if (target.size() == picture_.size()) {
            painter.drawImage(target.topLeft(), picture_);
        } else {
            // Smooth scaling is slow, so it runs only when the target size has changed or
            // setPicture emptied the copy.
            if (scaled_.size() != target.size())
                scaled_ = picture_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(target.topLeft(), scaled_);
        }
    }
    // The painter is ended first, so that receivers of painted() run with no painter active on
    // this widget.
    painter.end();
    emit painted();
}

void PictureView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized(event->size());
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    // The event's own timestamp is passed on, so time spent waiting in the event queue does not
    // shift the press.
    if (event->button() == Qt::LeftButton)
        emit pressed(event->timestamp());
    else
        QWidget::mousePressEvent(event);
}

PressPanel::PressPanel(QWidget* parent)
    : QFrame(parent)
{
}

void PressPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit pressed(event->timestamp());
    else
        QFrame::mousePressEvent(event);
}
