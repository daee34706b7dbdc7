// Onsets from the Wayland compositor's presentation feedback.
#pragma once
#include "presentation/onsetrules.h"
#include "presentation/presenter.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_output;
struct wp_presentation;
struct wp_presentation_feedback;

namespace presentation {

// Onsets from the Wayland compositor's presentation feedback
// (wp_presentation): for each commit of the window's surface the compositor
// says when the frame was presented, on the clock it announces, or that the
// frame was discarded (replaced by a later commit before it was ever shown).
//
// present() asks for feedback on the window's surface and then repaints the
// area synchronously; Qt's flush at the end of that repaint commits the
// surface, so the feedback belongs to exactly that commit. The reports come
// on an event queue of the presenter's own, which Qt's reader thread fills
// and a short timer empties on the GUI thread while a report is awaited.
//
// The refresh period an onset carries is measured, as on X11: after a
// picture's report, once the event loop has nothing else to present, the
// surface is committed once more (the same picture, a notice) and the frame
// that shows that commit is the next repaint (onsetrules::FrameSteps). The
// first notices follow one another at once until a few steps are measured,
// so that a commit made late (the program was busy) cannot stand alone. The
// period the compositor announces goes beside it.
class WaylandPresenter : public Presenter {
    Q_OBJECT
public:
    // A presenter for `area`, or nothing (with the reason in `whyNot`) when
    // this session is not on Wayland or its compositor offers no
    // presentation time on a clock that can be converted.
    static std::unique_ptr<WaylandPresenter> create(QWidget* area, QString* whyNot = nullptr);
    ~WaylandPresenter() override;

    Method method() const override { return Method::Wayland; }
    void present(quint64 id) override;

    // The compositor's presentation clock (a clockid_t).
    int clock() const { return clock_.value_or(-1); }
    // The refresh period measured so far (ms), none before the first step.
    std::optional<double> refreshMs() const override { return steps_.refreshMs(); }

    // A report that has not come this long after the request ends the wait:
    // the presentation is reported as not presented.
    static constexpr qint64 reportTimeoutUs = 1'000'000;

private:
    struct Feedback;
    struct Outcome;

    explicit WaylandPresenter(QWidget* area);
    bool bindPresentation(QString* whyNot);
    // Runs the reports waiting on the presenter's queue, then tells them.
    void dispatch();
    // Asks for feedback on the surface's next commit and commits it;
    // `notice`: a commit of the same picture, to measure the period.
    // Nothing, with the reason in `whyNot`, when the surface cannot be
    // committed now.
    Feedback* requestFeedback(quint64 id, bool notice, QString* whyNot);
    // The notice after noticeAfter_'s frame, when no picture is awaited.
    void requestNotice();
    void release(Feedback* feedback);

    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void onClockId(void* data, wp_presentation* presentation, uint32_t clock);
    static void onSyncOutput(void* data, wp_presentation_feedback* feedback, wl_output* output);
    static void onPresented(void* data, wp_presentation_feedback* feedback, uint32_t secHi,
                            uint32_t secLo, uint32_t nsec, uint32_t refreshNs, uint32_t seqHi,
                            uint32_t seqLo, uint32_t flags);
    static void onDiscarded(void* data, wp_presentation_feedback* feedback);

    QPointer<QWidget> area_;
    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_display* displayOnQueue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wp_presentation* presentation_ = nullptr;
    std::optional<int> clock_;
    std::vector<std::unique_ptr<Feedback>> awaited_;
    // Filled while the queue is dispatched, told after: a receiver may
    // present again at once, which must not happen inside the dispatch.
    std::vector<Outcome>* outcomes_ = nullptr;
    QTimer poll_;
    // The frame the next notice follows (a picture's, or the last notice's
    // while the first steps are measured), and the steps measured so far.
    struct NoticeAfter {
        onsetrules::FrameStamp frame;
        bool counted = false; // the frame's counter is known
        int chain = 0;        // notices before this one since the picture
    };
    std::optional<NoticeAfter> noticeAfter_;
    onsetrules::FrameSteps steps_;
};

} // namespace presentation
