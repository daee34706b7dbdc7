// The X11 Present presenter, and whether a compositing manager runs on the display.
#pragma once
#include "presentation/onsetrules.h"
#include "presentation/presenter.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QSize>

#include <deque>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;
struct xcb_connection_t;

namespace presentation {

class PictureArea;
class PaintPresenter;

// X11 Present: the picture area is a native window of its own; each
// presentation composes the area into a pixmap on the X server and asks the
// server to show it at the next frame. The server's PresentCompleteNotify
// tells when (ust, microseconds of CLOCK_MONOTONIC) and at which frame (msc)
// it was shown, and that is the onset.
//
// The presenter has an X connection of its own, so that its events never
// pass through the toolkit's queue and arrive as soon as the server sends
// them.
class X11Presenter : public Presenter {
    Q_OBJECT
public:
    // Null when this display has no Present extension, or anything else
    // needed fails; the area is then left as it was.
    static std::unique_ptr<X11Presenter> create(PictureArea* area);
    ~X11Presenter() override;

    Method method() const override;
    void present(quint64 id) override;
    bool aimsAtFrames() const override { return !fallback_; }
    void presentForFrame(quint64 id, quint64 frame) override;
    void fallBackToPaint() override;
    void prepare(const QImage& picture) override;

    // The refresh period measured from the server's frame reports, where
    // two have come.
    std::optional<double> refreshMs() const override;
    std::optional<double> spanRefreshMs() const override;
    // The frames the server reported, from which the period comes.
    const onsetrules::FrameHistory& frameHistory() const { return frames_; }
    // Presentations (run's and the area's own re-presentations) sent and
    // not yet reported.
    int pending() const { return int(pending_.size()); }
    // The uploaded pictures held on the server (the one on screen, the one
    // prepared, the one shown before).
    int pixmapsHeld() const;
    // The cache key of the picture uploaded ahead for the next present(),
    // 0 for none.
    qint64 preparedKey() const { return prepared_.pixmap ? prepared_.key : 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Frame {
        quint32 pixmap = 0;
        qint64 key = 0; // the picture's cache key
        QSize size;     // device pixels
        bool smooth = true;
    };
    struct Request {
        quint32 serial = 0;
        std::optional<quint64> id; // empty for the area's own re-presentations
        qint64 requestUs = 0;
        std::optional<quint64> targetMsc;
    };

    explicit X11Presenter(PictureArea* area);
    bool setUp();
    bool selectWindow();
    void readEvents();
    void handleEvent(const void* event);
    void completed(quint32 serial, quint8 kind, quint8 mode, quint64 ust, quint64 msc);
    void failAll(const QString& reason);
    void giveUp(const QString& reason);
    // The area as it stands, uploaded (or the prepared upload, if it is that).
    Frame frameForArea();
    Frame upload(const QImage& composed, qint64 key, bool smooth);
    void freeFrame(Frame& frame);
    quint32 sendPresent(const Frame& frame, std::optional<quint64> id, std::optional<quint64> targetMsc = std::nullopt);
    void presentAt(quint64 id, std::optional<quint64> targetMsc);
    // Puts the area's content on screen again, without a report: when it
    // differs from what was last sent (resized, a new picture set, a smooth
    // scale ready), or always when the window lost its content (exposed).
    void refresh(bool exposed);
    QSize deviceSize() const;
    void checkTimeouts();

    PictureArea* area_;
    QPointer<QWidget> widget_;
    xcb_connection_t* c_ = nullptr;
    quint32 window_ = 0;
    quint32 eventId_ = 0;
    quint32 gc_ = 0;
    quint8 depth_ = 0;
    quint8 presentOpcode_ = 0;
    bool realDevice_ = false;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timeouts_ = nullptr;

    // Shared memory for uploads, when the server can use it.
    struct Shm;
    std::unique_ptr<Shm> shm_;

    quint32 nextSerial_ = 1;
    std::deque<Request> pending_;
    Frame shown_;    // the last presented (on screen, or about to be)
    Frame prepared_; // uploaded ahead for the next present()
    Frame before_;   // the one shown before shown_
    // A refresh waits for a reported frame to be shown.
    bool refreshWanted_ = false;
    bool exposedSince_ = false;

    // The frames the server reported, pictures' and notices' apart.
    onsetrules::FrameHistory frames_;

    // After the connection broke: the toolkit paints again.
    std::unique_ptr<PaintPresenter> fallback_;
};

// Whether a compositing manager runs on this X display (an owner of the
// _NET_WM_CM_S<screen> selection). Empty when there is no X display.
std::optional<bool> x11CompositorRunning();

// Whether a window manager runs on this X display (one that announces itself
// on the root window's _NET_SUPPORTING_WM_CHECK). Empty when there is no X
// display.
std::optional<bool> x11WindowManagerRunning();

} // namespace presentation
