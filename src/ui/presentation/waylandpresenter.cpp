// Onsets from the Wayland compositor's presentation feedback.
#include "presentation/waylandpresenter.h"

#include "presentation/onsetrules.h"
#include "presentation/paintpresenter.h"
#include "presentation/stampclock.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include "presentation-time-client-protocol.h"

#include <algorithm>
#include <cstring>

namespace presentation {

struct WaylandPresenter::Feedback {
    WaylandPresenter* owner = nullptr;
    quint64 id = 0;
    qint64 requestUs = 0;
    struct wp_presentation_feedback* proxy = nullptr;
    // A commit of the same picture after the picture's frame: its frame is
    // the next repaint, and the step between them a refresh period.
    bool notice = false;
    onsetrules::FrameStamp after;
    bool afterCounted = false;
    int chain = 0;
};

namespace {
// Until this many steps are measured, a notice is followed at once by the
// next (a few at most): a commit made late, while the program was busy,
// misses a repaint, and the shortest of several steps tells a frame.
constexpr size_t kFirstSteps = 3;
constexpr int kNoticeChain = 6;
} // namespace

struct WaylandPresenter::Outcome {
    quint64 id = 0;
    std::optional<Onset> onset;
    QString reason;
};

std::unique_ptr<WaylandPresenter> WaylandPresenter::create(QWidget* area, QString* whyNot)
{
    std::unique_ptr<WaylandPresenter> presenter(new WaylandPresenter(area));
    QString reason;
    if (!presenter->bindPresentation(&reason)) {
        if (whyNot)
            *whyNot = reason;
        return nullptr;
    }
    return presenter;
}

WaylandPresenter::WaylandPresenter(QWidget* area)
    : area_(area)
{
    // The presented time is in the report; the timer only decides how soon
    // the run learns it, so a millisecond's pace is plenty.
    poll_.setInterval(1);
    poll_.setTimerType(Qt::PreciseTimer);
    connect(&poll_, &QTimer::timeout, this, &WaylandPresenter::dispatch);
}

WaylandPresenter::~WaylandPresenter()
{
    for (auto& feedback : awaited_)
        wp_presentation_feedback_destroy(feedback->proxy);
    awaited_.clear();
    if (presentation_)
        wp_presentation_destroy(presentation_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (displayOnQueue_)
        wl_proxy_wrapper_destroy(displayOnQueue_);
    if (queue_)
        wl_event_queue_destroy(queue_);
}

bool WaylandPresenter::bindPresentation(QString* whyNot)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        *whyNot = QStringLiteral("the session is not on Wayland");
        return false;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native)
        display_ = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (!display_) {
        *whyNot = QStringLiteral("the Wayland display cannot be reached");
        return false;
    }
    // A queue of our own: Qt's reader thread sorts our events into it and
    // Qt never dispatches it, so our listeners run only when we say.
    queue_ = wl_display_create_queue(display_);
    displayOnQueue_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    if (!queue_ || !displayOnQueue_) {
        *whyNot = QStringLiteral("no event queue for presentation reports");
        return false;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(displayOnQueue_), queue_);
    registry_ = wl_display_get_registry(displayOnQueue_);
    static const wl_registry_listener registryListener = {&onGlobal, &onGlobalRemove};
    wl_registry_add_listener(registry_, &registryListener, this);
    // Two round trips, once at set-up: the globals, then the clock that the
    // bound wp_presentation announces.
    if (wl_display_roundtrip_queue(display_, queue_) < 0 || !presentation_) {
        *whyNot = QStringLiteral("the compositor offers no presentation time");
        return false;
    }
    if (wl_display_roundtrip_queue(display_, queue_) < 0 || !clock_) {
        *whyNot = QStringLiteral("the compositor announced no presentation clock");
        return false;
    }
    if (!convertibleClock(clockid_t(*clock_))) {
        *whyNot = QStringLiteral("the compositor's presentation clock (%1) cannot be converted").arg(*clock_);
        return false;
    }
    return true;
}

void WaylandPresenter::onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                uint32_t)
{
    auto* self = static_cast<WaylandPresenter*>(data);
    if (self->presentation_ || std::strcmp(interface, wp_presentation_interface.name) != 0)
        return;
    self->presentation_ =
        static_cast<wp_presentation*>(wl_registry_bind(registry, name, &wp_presentation_interface, 1));
    static const wp_presentation_listener presentationListener = {&onClockId};
    wp_presentation_add_listener(self->presentation_, &presentationListener, self);
}

void WaylandPresenter::onGlobalRemove(void*, wl_registry*, uint32_t) {}

void WaylandPresenter::onClockId(void* data, wp_presentation*, uint32_t clock)
{
    static_cast<WaylandPresenter*>(data)->clock_ = int(clock);
}

void WaylandPresenter::present(quint64 id)
{
    // The area may hold the next picture already: no notice may show it.
    noticeAfter_.reset();
    QString whyNot;
    if (!requestFeedback(id, false, &whyNot))
        emit notPresented(id, whyNot);
}

void WaylandPresenter::requestNotice()
{
    if (!noticeAfter_)
        return;
    // A picture awaited shows itself at the next repaint, and a notice
    // already asked for measures the step.
    if (!awaited_.empty())
        return;
    Feedback* feedback = requestFeedback(0, true, nullptr);
    if (feedback) {
        feedback->after = noticeAfter_->frame;
        feedback->afterCounted = noticeAfter_->counted;
        feedback->chain = noticeAfter_->chain;
    }
    noticeAfter_.reset();
}

WaylandPresenter::Feedback* WaylandPresenter::requestFeedback(quint64 id, bool notice, QString* whyNot)
{
    const auto refuse = [whyNot](const QString& reason) -> Feedback* {
        if (whyNot)
            *whyNot = reason;
        return nullptr;
    };
    if (!area_ || !area_->isVisible())
        return refuse(QStringLiteral("the picture area is not on screen"));
    // Qt commits only an exposed window (one the compositor has configured);
    // a feedback asked for without a commit would be answered by a later
    // commit, which shows another picture.
    QWindow* window = area_->window()->windowHandle();
    if (!window || !window->isExposed())
        return refuse(QStringLiteral("the window is not exposed"));
    // Asked each time: Qt makes a new surface when the window is shown again.
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window));
    if (!surface)
        return refuse(QStringLiteral("the window has no Wayland surface"));
    auto feedback = std::make_unique<Feedback>();
    feedback->owner = this;
    feedback->id = id;
    feedback->notice = notice;
    feedback->requestUs = monotonicUs();
    feedback->proxy = wp_presentation_feedback(presentation_, surface);
    static const wp_presentation_feedback_listener feedbackListener = {&onSyncOutput, &onPresented,
                                                                       &onDiscarded};
    wp_presentation_feedback_add_listener(feedback->proxy, &feedbackListener, feedback.get());
    Feedback* asked = feedback.get();
    awaited_.push_back(std::move(feedback));
    // Qt's flush at the end of the synchronous repaint attaches and commits
    // the surface: the feedback request goes out just before that commit.
    area_->repaint();
    wl_display_flush(display_);
    if (!poll_.isActive())
        poll_.start();
    return asked;
}

void WaylandPresenter::onSyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}

void WaylandPresenter::onPresented(void* data, struct wp_presentation_feedback*, uint32_t secHi, uint32_t secLo,
                                   uint32_t nsec, uint32_t refreshNs, uint32_t seqHi, uint32_t seqLo,
                                   uint32_t flags)
{
    auto* feedback = static_cast<Feedback*>(data);
    WaylandPresenter* self = feedback->owner;
    const qint64 receivedUs = monotonicUs();
    const qint64 sec = qint64((quint64(secHi) << 32) | secLo);
    const std::optional<qint64> presentedUs = toMonotonicUs(clockid_t(self->clock()), sec, nsec);
    const quint64 seq = (quint64(seqHi) << 32) | seqLo;
    // A compositor without a frame counter sends seq 0.
    const std::optional<quint64> frame = seq != 0 ? std::optional<quint64>(seq) : std::nullopt;
    std::optional<double> announcedMs;
    if (refreshNs != 0)
        announcedMs = refreshNs / 1e6;

    if (feedback->notice) {
        const bool counted = feedback->afterCounted && frame;
        if (presentedUs) {
            self->steps_.note(feedback->after.shownUs, *presentedUs,
                              counted ? std::optional<quint64>(feedback->after.frame) : std::nullopt,
                              counted ? frame : std::nullopt);
            if (self->steps_.size() < kFirstSteps && feedback->chain + 1 < kNoticeChain)
                self->noticeAfter_ = NoticeAfter{{seq, *presentedUs}, frame.has_value(), feedback->chain + 1};
        }
        self->release(feedback);
        return;
    }

    onsetrules::FrameReport report;
    report.requestUs = feedback->requestUs;
    report.presentedUs = presentedUs.value_or(0);
    report.receivedUs = receivedUs;
    report.monotonicClock = presentedUs.has_value();
    // Judged against the measured period, the announced one until there is one.
    report.refreshMs = self->steps_.refreshMs();
    if (!report.refreshMs)
        report.refreshMs = announcedMs;
    const onsetrules::Judgement judgement = onsetrules::judge(report);

    Outcome outcome;
    outcome.id = feedback->id;
    if (judgement.verdict == onsetrules::Verdict::Accepted || judgement.verdict == onsetrules::Verdict::Late) {
        Onset onset;
        onset.method = Method::Wayland;
        onset.monoUs = report.presentedUs;
        onset.frame = frame;
        onset.framesMissed = judgement.framesMissed;
        onset.refreshMs = self->steps_.refreshMs();
        onset.announcedRefreshMs = announcedMs;
        // Without the flag the compositor does not vouch for a vertical blank
        // (weston's headless output never sets it).
        onset.vsync = (flags & WP_PRESENTATION_FEEDBACK_KIND_VSYNC) ? Vsync::Yes : Vsync::No;
        onset.late = judgement.verdict == onsetrules::Verdict::Late;
        outcome.onset = onset;
        self->noticeAfter_ = NoticeAfter{{seq, report.presentedUs}, frame.has_value(), 0};
    } else {
        outcome.reason = QStringLiteral("the compositor's presentation time lies outside the request and its report");
    }
    if (self->outcomes_)
        self->outcomes_->push_back(outcome);
    self->release(feedback);
}

void WaylandPresenter::onDiscarded(void* data, struct wp_presentation_feedback*)
{
    auto* feedback = static_cast<Feedback*>(data);
    WaylandPresenter* self = feedback->owner;
    if (self->outcomes_ && !feedback->notice)
        self->outcomes_->push_back({feedback->id, std::nullopt, QStringLiteral("the compositor discarded the frame")});
    self->release(feedback);
}

void WaylandPresenter::release(Feedback* feedback)
{
    wp_presentation_feedback_destroy(feedback->proxy);
    const auto it = std::find_if(awaited_.begin(), awaited_.end(),
                                 [feedback](const auto& f) { return f.get() == feedback; });
    if (it != awaited_.end())
        awaited_.erase(it);
}

void WaylandPresenter::dispatch()
{
    std::vector<Outcome> outcomes;
    outcomes_ = &outcomes;
    wl_display_dispatch_queue_pending(display_, queue_);
    outcomes_ = nullptr;
    const qint64 nowUs = monotonicUs();
    for (auto it = awaited_.begin(); it != awaited_.end();) {
        if (nowUs - (*it)->requestUs > reportTimeoutUs) {
            if (!(*it)->notice)
                outcomes.push_back({(*it)->id, std::nullopt, QStringLiteral("the compositor sent no report")});
            wp_presentation_feedback_destroy((*it)->proxy);
            it = awaited_.erase(it);
        } else {
            ++it;
        }
    }
    if (awaited_.empty())
        poll_.stop();
    // The presenter may be deleted by a receiver: nothing of it is touched
    // after the first signal but what the guard says is still there.
    QPointer<WaylandPresenter> alive(this);
    bool shown = false;
    for (const Outcome& outcome : outcomes) {
        if (!alive)
            return;
        shown = shown || outcome.onset.has_value();
        if (outcome.onset)
            emit presented(outcome.id, *outcome.onset);
        else
            emit notPresented(outcome.id, outcome.reason);
    }
    // After what the receivers do at once (the display check presents its
    // next frame from the event loop), so that a picture asked for goes
    // first and no notice delays it.
    if (alive && shown)
        QTimer::singleShot(0, this, &WaylandPresenter::requestNotice);
    else if (alive && noticeAfter_)
        // The next notice of the first ones at once, as soon after the
        // last one's frame as can be.
        requestNotice();
}

} // namespace presentation
