// The picture area and press panel: the picture fitted, presses time-stamped.
#include "presentation/pictureview.h"

#include "pictures/pictureloader.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QTouchEvent>

#include <algorithm>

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
    scaled_ = QImage();
    update();
}

QRect PictureView::pictureRect() const
{
    return fitRect(picture_.size(), size());
}

bool PictureView::pictureFitted() const
{
    const QSize target = pictureRect().size();
    return target == picture_.size() || target == scaled_.size();
}

void PictureView::withholdPicture(bool withheld)
{
    if (withheld == withheld_)
        return;
    withheld_ = withheld;
    update();
}

void PictureView::setScreen(Screen screen, const QString& text)
{
    if (screen == screen_ && text == text_)
        return;
    screen_ = screen;
    text_ = text;
    screenImage_ = QImage();
    update();
}

void PictureView::drawScreen() const
{
    const QSize area = size();
    if (area.isEmpty())
        return;
    QImage image(area, QImage::Format_RGB32);
    image.fill(areaBackground());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int shortSide = std::min(area.width(), area.height());
    if (screen_ == Screen::Fixation) {
        // A cross of about a twentieth of the shorter side, its arms a few
        // pixels thick, drawn in the text colour.
        const int arm = std::max(8, shortSide / 40);
        const int thick = std::max(2, shortSide / 240);
        const QPoint centre(area.width() / 2, area.height() / 2);
        const QColor ink = palette().color(QPalette::ButtonText);
        painter.fillRect(QRect(centre.x() - arm, centre.y() - thick / 2, 2 * arm + 1, thick), ink);
        painter.fillRect(QRect(centre.x() - thick / 2, centre.y() - arm, thick, 2 * arm + 1), ink);
    } else {
        QFont font = painter.font();
        font.setPixelSize(std::max(14, shortSide / 24));
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::ButtonText));
        const int margin = area.width() / 10;
        painter.drawText(QRect(margin, 0, area.width() - 2 * margin, area.height()),
                         Qt::AlignCenter | Qt::TextWordWrap, text_);
    }
    painter.end();
    screenImage_ = image;
}

const QImage& PictureView::areaPicture() const
{
    static const QImage none;
    switch (screen_) {
    case Screen::Picture:
        break;
    case Screen::Blank:
        return none;
    case Screen::Fixation:
    case Screen::Text:
        if (screenImage_.size() != size())
            drawScreen();
        return screenImage_;
    }
    return withheld_ ? none : picture_;
}

QColor PictureView::areaBackground() const
{
    return palette().color(QPalette::Button);
}

bool PictureView::drawArea(QPainter& painter)
{
    if (screen_ != Screen::Picture)
        return presentation::drawFitted(painter, size(), areaPicture(), QImage(), areaBackground());
    if (withheld_)
        return presentation::drawFitted(painter, size(), QImage(), QImage(), areaBackground());
    const bool smooth = presentation::drawFitted(painter, size(), picture_, scaled_, areaBackground());
    if (!smooth && !smoothScalePending_) {
        smoothScalePending_ = true;
        QTimer::singleShot(0, this, &PictureView::scaleSmoothly);
    }
    return smooth;
}

void PictureView::scaleSmoothly()
{
    smoothScalePending_ = false;
    const QRect target = pictureRect();
    if (target.isEmpty() || target.size() == picture_.size() || scaled_.size() == target.size())
        return;
    scaled_ = picture_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update();
}

void PictureView::setPresenterDriven(bool driven)
{
    if (driven == driven_)
        return;
    driven_ = driven;
    if (driven) {
        // A native window of its own (its siblings, the video panel among
        // them, become native too and keep their stacking), painted by
        // nobody but the presenter.
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        winId();
    } else {
        setAttribute(Qt::WA_PaintOnScreen, false);
        setAttribute(Qt::WA_NoSystemBackground, false);
    }
    update();
}

QPaintEngine* PictureView::paintEngine() const
{
    return driven_ ? nullptr : QWidget::paintEngine();
}

void PictureView::paintEvent(QPaintEvent*)
{
    // While a presenter drives the area it draws on its own (it sees the
    // paint event first); there is no engine to paint with here.
    if (driven_) {
        emit painted();
        return;
    }
    QPainter painter(this);
    drawArea(painter);
    painter.end();
    emit painted();
}

void PictureView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized(event->size());
}

void PictureView::setTouchResponses(bool on)
{
    touches_ = on;
    setAttribute(Qt::WA_AcceptTouchEvents, on);
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    // A touch is reported once, as a touch: not again as the press the
    // system or Qt makes of it.
    const QPointingDevice* device = event->pointingDevice();
    if (touches_ && device && device->type() == QInputDevice::DeviceType::TouchScreen) {
        event->accept();
        return;
    }
    emit pressed(event->timestamp(), event->button());
    // The pop-up menu's request follows other buttons' presses.
    if (event->button() != Qt::LeftButton)
        QWidget::mousePressEvent(event);
}

bool PictureView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (!touches_)
            break;
        // Accepted, so that Qt makes no mouse press of it.
        event->accept();
        if (event->type() == QEvent::TouchBegin)
            emit touched(static_cast<QTouchEvent*>(event)->timestamp());
        return true;
    default:
        break;
    }
    return QWidget::event(event);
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
