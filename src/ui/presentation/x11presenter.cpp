// Onsets from X11 Present: the area shown from a server pixmap, its completion the onset.
#include "presentation/x11presenter.h"

#include "presentation/onsetrules.h"
#include "presentation/paintpresenter.h"
#include "presentation/picturearea.h"
#include "pictures/pictureloader.h"

#include <QEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <xcb/present.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace presentation {

namespace {

// A report that has not come this long after its request never will (the
// window went away, the server dropped it): the picture is reported as not
// presented, and the run does not wait for it.
constexpr int kReportTimeoutMs = 500;
// Frames after the first report at which the refresh period is taken again.
constexpr quint64 kSettleFrames = 60;
// The frames a period must span before a gap is counted in frames by it (a
// second at 60 Hz: a stamp a few ms off moves it too little to miscount).
constexpr quint64 kCountingFrames = kSettleFrames;

template <typename Reply>
struct Freed {
    void operator()(Reply* r) const { std::free(r); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, Freed<Reply>>;

bool hasExtension(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_query_extension(c, quint16(std::strlen(name)), name);
    ReplyPtr<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(c, cookie, nullptr));
    return reply && reply->present;
}

} // namespace

// One shared memory segment the server reads uploads from; kept for the
// presenter's life and grown when a larger area needs it.
struct X11Presenter::Shm {
    xcb_connection_t* c = nullptr;
    quint32 seg = 0;
    int id = -1;
    void* addr = nullptr;
    size_t size = 0;
    // An upload from the segment that the server may not have read yet.
    std::optional<xcb_get_input_focus_cookie_t> inUse;

    ~Shm() { release(); }
    void waitIdle()
    {
        if (inUse) {
            std::free(xcb_get_input_focus_reply(c, *inUse, nullptr));
            inUse.reset();
        }
    }
    void release()
    {
        waitIdle();
        if (seg)
            xcb_shm_detach(c, seg);
        if (addr)
            shmdt(addr);
        seg = 0;
        addr = nullptr;
        size = 0;
    }
    bool reserve(size_t bytes)
    {
        if (bytes <= size)
            return true;
        release();
        id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        addr = shmat(id, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            addr = nullptr;
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        seg = xcb_generate_id(c);
        ReplyPtr<xcb_generic_error_t> error(xcb_request_check(c, xcb_shm_attach_checked(c, seg, quint32(id), 1)));
        // Gone with the last detach: nothing is left behind if the program dies.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            seg = 0;
            shmdt(addr);
            addr = nullptr;
            return false;
        }
        size = bytes;
        return true;
    }
};

std::unique_ptr<X11Presenter> X11Presenter::create(PictureArea* area)
{
    if (!area || !area->areaWidget())
        return nullptr;
    std::unique_ptr<X11Presenter> presenter(new X11Presenter(area));
    if (!presenter->setUp())
        return nullptr;
    return presenter;
}

X11Presenter::X11Presenter(PictureArea* area)
    : area_(area), widget_(area->areaWidget())
{
}

X11Presenter::~X11Presenter()
{
    if (c_) {
        freeFrame(shown_);
        freeFrame(prepared_);
        freeFrame(before_);
        shm_.reset();
        if (gc_)
            xcb_free_gc(c_, gc_);
        xcb_flush(c_);
        xcb_disconnect(c_);
    }
    if (widget_) {
        widget_->removeEventFilter(this);
        if (!fallback_)
            area_->setPresenterDriven(false);
    }
}

bool X11Presenter::setUp()
{
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c_))
        return false;
    if (!hasExtension(c_, "Present"))
        return false;
    ReplyPtr<xcb_present_query_version_reply_t> version(
        xcb_present_query_version_reply(c_, xcb_present_query_version(c_, 1, 2), nullptr));
    if (!version)
        return false;
    presentOpcode_ = xcb_get_extension_data(c_, &xcb_present_id)->major_opcode;
    // The frame counter comes from a display device's vertical blank when
    // the server drives one (DRI3 is offered then); a virtual server such as
    // Xvfb counts frames by a timer.
    realDevice_ = hasExtension(c_, "DRI3");

    // Pixels go over as they are in memory: 32 bits per pixel, blue first.
    const xcb_setup_t* setup = xcb_get_setup(c_);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;

    area_->setPresenterDriven(true);
    window_ = quint32(widget_->winId());
    if (!window_)
        return false;
    ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window_), nullptr));
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window_), nullptr));
    if (!geometry || !attributes || (geometry->depth != 24 && geometry->depth != 32)) {
        area_->setPresenterDriven(false);
        return false;
    }
    depth_ = geometry->depth;
    bool rgb = false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == attributes->visual)
                    rgb = v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
    bool bpp32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth_)
            bpp32 = f.data->bits_per_pixel == 32;
    if (!rgb || !bpp32) {
        area_->setPresenterDriven(false);
        return false;
    }

    // A graphics context for uploads, made on a pixmap of the window's depth.
    const quint32 scratch = xcb_generate_id(c_);
    xcb_create_pixmap(c_, depth_, scratch, window_, 1, 1);
    gc_ = xcb_generate_id(c_);
    xcb_create_gc(c_, gc_, scratch, 0, nullptr);
    xcb_free_pixmap(c_, scratch);

    if (hasExtension(c_, "MIT-SHM")) {
        shm_ = std::make_unique<Shm>();
        shm_->c = c_;
        // A remote server cannot reach this machine's shared memory.
        if (!shm_->reserve(4096))
            shm_.reset();
    }

    if (!selectWindow()) {
        area_->setPresenterDriven(false);
        return false;
    }

    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11Presenter::readEvents);
    timeouts_ = new QTimer(this);
    timeouts_->setInterval(kReportTimeoutMs / 2);
    connect(timeouts_, &QTimer::timeout, this, &X11Presenter::checkTimeouts);
    widget_->installEventFilter(this);
    // The frame counter's current value, and the refresh period from the
    // frame after it, before the first picture.
    xcb_present_notify_msc(c_, window_, 0, 0, 0, 0);
    xcb_flush(c_);
    return !xcb_connection_has_error(c_);
}

bool X11Presenter::selectWindow()
{
    eventId_ = xcb_generate_id(c_);
    ReplyPtr<xcb_generic_error_t> error(xcb_request_check(
        c_, xcb_present_select_input_checked(c_, eventId_, window_,
                                             XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY)));
    if (error)
        return false;
    // Where the area grows, the server leaves what was there until the next
    // frame instead of filling it with a background colour. Exposures are
    // selected for this connection alone; the toolkit keeps its own.
    const quint32 values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
    xcb_change_window_attributes(c_, window_, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    return true;
}

Method X11Presenter::method() const
{
    return fallback_ ? Method::Paint : Method::Present;
}

std::optional<double> X11Presenter::spanRefreshMs() const
{
    return frames_.spanRefreshMs(kCountingFrames);
}

std::optional<double> X11Presenter::refreshMs() const
{
    return frames_.refreshMs();
}

int X11Presenter::pixmapsHeld() const
{
    return (shown_.pixmap ? 1 : 0) + (prepared_.pixmap ? 1 : 0) + (before_.pixmap ? 1 : 0);
}

QSize X11Presenter::deviceSize() const
{
    const qreal dpr = widget_->devicePixelRatioF();
    return QSize(qRound(widget_->width() * dpr), qRound(widget_->height() * dpr));
}

void X11Presenter::present(quint64 id)
{
    presentAt(id, std::nullopt);
}

void X11Presenter::presentForFrame(quint64 id, quint64 frame)
{
    presentAt(id, frame);
}

void X11Presenter::presentAt(quint64 id, std::optional<quint64> targetMsc)
{
    if (fallback_) {
        fallback_->present(id);
        return;
    }
    if (!widget_ || !widget_->isVisible()) {
        emit notPresented(id, QStringLiteral("the picture area is not on screen"));
        return;
    }
    const Frame frame = frameForArea();
    if (!frame.pixmap) {
        emit notPresented(id, QStringLiteral("the picture could not be put on the display"));
        return;
    }
    // A roughly scaled frame is followed by the smooth one once the area
    // has it (it asks to be painted again).
    sendPresent(frame, id, targetMsc);
}

void X11Presenter::prepare(const QImage& picture)
{
    if (fallback_ || !widget_ || picture.isNull())
        return;
    const QSize size = deviceSize();
    if (size.isEmpty())
        return;
    if (prepared_.pixmap && prepared_.key == picture.cacheKey() && prepared_.size == size)
        return;
    // Already on screen (a word of it ahead that came after its press).
    if (shown_.pixmap && shown_.key == picture.cacheKey() && shown_.size == size && shown_.smooth)
        return;
    // Only a picture fitted to the area already is worth the upload; any
    // other is drawn by the area itself when it comes up (scaled fast, then
    // smoothly).
    if (fitRect(picture.size(), widget_->size()).size() != picture.size())
        return;
    // The picture shown before this one comes back (two pictures taking
    // turns): it is still on the server.
    if (before_.pixmap && before_.key == picture.cacheKey() && before_.size == size) {
        freeFrame(prepared_);
        prepared_ = before_;
        before_ = {};
        return;
    }
    QImage composed(size, depth_ == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    composed.setDevicePixelRatio(widget_->devicePixelRatioF());
    QPainter painter(&composed);
    const bool smooth = drawFitted(painter, widget_->size(), picture, QImage(), area_->areaBackground());
    painter.end();
    freeFrame(prepared_);
    prepared_ = upload(composed, picture.cacheKey(), smooth);
}

X11Presenter::Frame X11Presenter::frameForArea()
{
    const QSize size = deviceSize();
    const qint64 key = area_->areaPicture().cacheKey();
    if (prepared_.pixmap && prepared_.key == key && prepared_.size == size) {
        Frame frame = prepared_;
        prepared_ = {};
        return frame;
    }
    if (shown_.pixmap && shown_.key == key && shown_.size == size && shown_.smooth)
        return shown_;
    if (size.isEmpty())
        return {};
    QImage composed(size, depth_ == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    composed.setDevicePixelRatio(widget_->devicePixelRatioF());
    QPainter painter(&composed);
    const bool smooth = area_->drawArea(painter);
    painter.end();
    return upload(composed, key, smooth);
}

X11Presenter::Frame X11Presenter::upload(const QImage& composed, qint64 key, bool smooth)
{
    Frame frame;
    frame.key = key;
    frame.size = composed.size();
    frame.smooth = smooth;
    const int w = composed.width();
    const int h = composed.height();
    frame.pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, depth_, frame.pixmap, window_, quint16(w), quint16(h));
    const size_t rowBytes = size_t(w) * 4;
    if (shm_ && shm_->reserve(rowBytes * size_t(h))) {
        shm_->waitIdle();
        auto* to = static_cast<uchar*>(shm_->addr);
        for (int y = 0; y < h; ++y)
            std::memcpy(to + rowBytes * size_t(y), composed.constScanLine(y), rowBytes);
        xcb_shm_put_image(c_, frame.pixmap, gc_, quint16(w), quint16(h), 0, 0, quint16(w), quint16(h), 0, 0,
                          depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shm_->seg, 0);
        // The segment is written again only once the server has read it.
        shm_->inUse = xcb_get_input_focus(c_);
    } else {
        // In strips that each fit in one request.
        const size_t maxBytes = size_t(xcb_get_maximum_request_length(c_)) * 4 - 64;
        const int rows = std::max(1, int(maxBytes / rowBytes));
        std::vector<uchar> strip;
        for (int y = 0; y < h; y += rows) {
            const int n = std::min(rows, h - y);
            strip.resize(rowBytes * size_t(n));
            for (int r = 0; r < n; ++r)
                std::memcpy(strip.data() + rowBytes * size_t(r), composed.constScanLine(y + r), rowBytes);
            xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, frame.pixmap, gc_, quint16(w), quint16(n), 0, qint16(y), 0,
                          depth_, quint32(strip.size()), strip.data());
        }
    }
    xcb_flush(c_);
    return frame;
}

void X11Presenter::freeFrame(Frame& frame)
{
    // A pixmap still waiting for its frame stays alive on the server until
    // it has been shown.
    if (frame.pixmap && c_)
        xcb_free_pixmap(c_, frame.pixmap);
    frame = {};
}

quint32 X11Presenter::sendPresent(const Frame& frame, std::optional<quint64> id, std::optional<quint64> targetMsc)
{
    if (shown_.pixmap != frame.pixmap) {
        freeFrame(before_);
        before_ = shown_;
        // A roughly scaled frame is never wanted again.
        if (!before_.smooth)
            freeFrame(before_);
        shown_ = frame;
    }
    Request request;
    request.serial = nextSerial_++;
    request.id = id;
    request.requestUs = monotonicUs();
    request.targetMsc = frames_.expectedFrame(request.requestUs);
    // The server is asked for the next frame (target 0), never for the one
    // the estimate expects: an estimate a little short would otherwise hold
    // the picture back until a frame still to come. The expected frame only
    // counts the frames missed. A frame aimed at (the end of a gap, counted
    // in the server's frames) is asked for as it is.
    quint64 target = 0;
    if (targetMsc && (!request.targetMsc || *targetMsc >= *request.targetMsc)) {
        target = *targetMsc;
        request.targetMsc = targetMsc;
    }
    xcb_present_pixmap(c_, window_, frame.pixmap, request.serial, 0, 0, 0, 0, 0, 0, 0, XCB_PRESENT_OPTION_NONE,
                       target, 0, 0, 0, nullptr);
    xcb_flush(c_);
    pending_.push_back(request);
    if (!timeouts_->isActive())
        timeouts_->start();
    return request.serial;
}

void X11Presenter::refresh(bool exposed)
{
    if (fallback_ || !widget_ || !widget_->isVisible())
        return;
    // A frame of the area's own sent now could take the place of a reported
    // one in the same frame: it waits until that one has been shown.
    if (std::any_of(pending_.cbegin(), pending_.cend(), [](const Request& r) { return r.id.has_value(); })) {
        refreshWanted_ = true;
        exposedSince_ = exposedSince_ || exposed;
        return;
    }
    // What is on screen (or on its way) is what the area holds: only a
    // window that lost its content needs it again.
    if (!exposed && shown_.pixmap && shown_.smooth && shown_.key == area_->areaPicture().cacheKey()
        && shown_.size == deviceSize())
        return;
    const Frame frame = frameForArea();
    if (frame.pixmap)
        sendPresent(frame, std::nullopt);
}

bool X11Presenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_ && !fallback_) {
        switch (event->type()) {
        case QEvent::Paint:
            // Resized, a new picture set, a smooth scale ready. The area
            // still hears of it: the run presents its first picture once the
            // window is on screen.
            refresh(false);
            break;
        case QEvent::WinIdChange:
            window_ = quint32(widget_->internalWinId());
            if (window_ && !selectWindow())
                giveUp(QStringLiteral("the picture area's window could not be presented to"));
            break;
        default:
            break;
        }
    }
    return Presenter::eventFilter(watched, event);
}

void X11Presenter::readEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        handleEvent(event);
        std::free(event);
    }
    if (xcb_connection_has_error(c_))
        giveUp(QStringLiteral("the connection to the X server broke"));
}

void X11Presenter::handleEvent(const void* raw)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    const quint8 type = event->response_type & 0x7f;
    if (type == 0) {
        // An error of one of this presenter's requests: none of those still
        // waiting can be trusted to come.
        failAll(QStringLiteral("the X server refused the presentation"));
        return;
    }
    if (type == XCB_EXPOSE) {
        // The server keeps no copy of the window: what was covered is gone.
        if (reinterpret_cast<const xcb_expose_event_t*>(event)->count == 0)
            refresh(true);
        return;
    }
    if (type != XCB_GE_GENERIC)
        return;
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(raw);
    if (generic->extension != presentOpcode_ || generic->event_type != XCB_PRESENT_COMPLETE_NOTIFY)
        return;
    const auto* done = static_cast<const xcb_present_complete_notify_event_t*>(raw);
    completed(done->serial, done->kind, done->mode, done->ust, done->msc);
}

void X11Presenter::completed(quint32 serial, quint8 kind, quint8 mode, quint64 ust, quint64 msc)
{
    const qint64 receivedUs = monotonicUs();
    if (fallback_) {
        // A frame sent before giving way, shown only now, covers what the
        // toolkit painted since: the toolkit paints the area again.
        if (kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP && mode != XCB_PRESENT_COMPLETE_MODE_SKIP && widget_)
            widget_->update();
        return;
    }
    if (kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC) {
        const bool first = !frames_.any();
        frames_.note(msc, qint64(ust), true);
        // One more frame gives a first refresh period, a second a second
        // later one that no early stamp's lateness can spoil before the
        // subject's first press.
        if (first) {
            xcb_present_notify_msc(c_, window_, 0, msc + 1, 0, 0);
            xcb_present_notify_msc(c_, window_, 0, msc + kSettleFrames, 0, 0);
        }
        xcb_flush(c_);
        return;
    }
    const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Request& r) { return r.serial == serial; });
    if (it == pending_.end())
        return;
    const Request request = *it;
    pending_.erase(it);
    if (pending_.empty())
        timeouts_->stop();
    const bool skipped = mode == XCB_PRESENT_COMPLETE_MODE_SKIP;
    if (!skipped)
        frames_.note(msc, qint64(ust), false);
    if (!request.id)
        return;
    if (refreshWanted_) {
        const bool exposed = exposedSince_;
        refreshWanted_ = false;
        exposedSince_ = false;
        QTimer::singleShot(0, this, [this, exposed] { refresh(exposed); });
    }

    onsetrules::FrameReport report;
    report.requestUs = request.requestUs;
    report.presentedUs = qint64(ust);
    report.receivedUs = receivedUs;
    report.targetFrame = request.targetMsc;
    report.frame = msc;
    report.refreshMs = refreshMs();
    report.discarded = skipped;
    const onsetrules::Judgement judgement = onsetrules::judge(report);
    switch (judgement.verdict) {
    case onsetrules::Verdict::Discarded:
        emit notPresented(*request.id, QStringLiteral("the frame was replaced before it was shown"));
        return;
    case onsetrules::Verdict::Refused:
        emit notPresented(*request.id, QStringLiteral("the display reported an impossible presentation time"));
        return;
    case onsetrules::Verdict::Accepted:
    case onsetrules::Verdict::Late:
        break;
    }
    Onset onset;
    onset.method = Method::Present;
    onset.monoUs = qint64(ust);
    onset.frame = msc;
    onset.framesMissed = judgement.framesMissed;
    onset.refreshMs = report.refreshMs;
    onset.late = judgement.verdict == onsetrules::Verdict::Late;
    // A flip swaps the scanned-out buffer at the vertical blank; a copy is
    // made at the blank of a real display device, but a virtual server's
    // blank is only a timer.
    if (mode == XCB_PRESENT_COMPLETE_MODE_FLIP || realDevice_)
        onset.vsync = Vsync::Yes;
    emit presented(*request.id, onset);
}

void X11Presenter::checkTimeouts()
{
    // A report waiting in the socket while the program was busy is not lost.
    readEvents();
    const qint64 now = monotonicUs();
    std::vector<quint64> lost;
    while (!pending_.empty() && now - pending_.front().requestUs > qint64(kReportTimeoutMs) * 1000) {
        if (pending_.front().id)
            lost.push_back(*pending_.front().id);
        pending_.pop_front();
    }
    if (pending_.empty())
        timeouts_->stop();
    for (quint64 id : lost)
        emit notPresented(id, QStringLiteral("the display did not report the frame"));
}

void X11Presenter::failAll(const QString& reason)
{
    std::vector<quint64> lost;
    for (const Request& r : pending_)
        if (r.id)
            lost.push_back(*r.id);
    pending_.clear();
    if (timeouts_)
        timeouts_->stop();
    for (quint64 id : lost)
        emit notPresented(id, reason);
}

void X11Presenter::fallBackToPaint()
{
    giveUp(QStringLiteral("its presentations failed"));
}

void X11Presenter::giveUp(const QString& reason)
{
    if (fallback_)
        return;
    failAll(reason);
    // Frames already sent cannot be called back: their reports are still
    // read (see completed()), unless the connection is gone.
    if (notifier_ && xcb_connection_has_error(c_))
        notifier_->setEnabled(false);
    shown_ = {};
    prepared_ = {};
    before_ = {};
    if (!widget_)
        return;
    // The toolkit paints the area again; onsets are taken as paint and flush.
    widget_->removeEventFilter(this);
    area_->setPresenterDriven(false);
    fallback_ = std::make_unique<PaintPresenter>(widget_);
    connect(fallback_.get(), &Presenter::presented, this, &Presenter::presented);
    connect(fallback_.get(), &Presenter::notPresented, this, &Presenter::notPresented);
}

std::optional<bool> x11CompositorRunning()
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(name.size()), name.constData()), nullptr));
    bool running = false;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        ReplyPtr<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
        running = owner && owner->owner != XCB_WINDOW_NONE;
    }
    xcb_disconnect(c);
    return running;
}

std::optional<bool> x11WindowManagerRunning()
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && roots.rem; ++i)
        xcb_screen_next(&roots);
    const QByteArray name = "_NET_SUPPORTING_WM_CHECK";
    ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(name.size()), name.constData()), nullptr));
    // The window the property names on the root window, if it names one.
    const auto named = [&](xcb_window_t on) -> xcb_window_t {
        ReplyPtr<xcb_get_property_reply_t> property(xcb_get_property_reply(
            c, xcb_get_property(c, 0, on, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (!property || property->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(property.get()) < 4)
            return XCB_WINDOW_NONE;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(property.get()));
    };
    bool running = false;
    if (roots.rem && atom && atom->atom != XCB_ATOM_NONE) {
        // A window manager that quit may leave the root's property behind:
        // the window it names must name itself too.
        const xcb_window_t check = named(roots.data->root);
        running = check != XCB_WINDOW_NONE && named(check) == check;
    }
    xcb_disconnect(c);
    return running;
}

} // namespace presentation
