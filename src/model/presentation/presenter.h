// The presenter interface: putting a picture on screen and learning when it was shown.
#pragma once
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class QImage;

// Putting a picture on screen and learning when the display showed it.
//
// A run's reaction times are "press moment minus onset", so the onset must
// be the moment the picture reached the screen, not the moment the program
// finished drawing it. Where the display system reports when a frame was
// presented (X11's Present extension, Wayland's presentation time), that
// report is the onset; elsewhere the end of a synchronous paint and flush is.
namespace presentation {

// How an onset was taken, as the run log names it.
enum class Method {
    Present, // X11 Present: PresentCompleteNotify's ust
    Wayland, // Wayland wp_presentation feedback
    Paint,   // the end of a synchronous repaint and flush
};

// Whether the display system confirmed the frame was shown at a vertical
// blank.
enum class Vsync { Yes,
                   No,
                   Unknown };

// One picture's onset.
struct Onset {
    Method method = Method::Paint;
    // The presented time, microseconds of CLOCK_MONOTONIC (the run clock's
    // monotonic source, and the clock of X11 input stamps).
    qint64 monoUs = 0;
    // The display's frame counter for that frame (Present's msc, Wayland's
    // seq), where it has one.
    std::optional<quint64> frame;
    // Frames that passed between the frame targeted and the frame shown.
    int framesMissed = 0;
    // The refresh period as measured (from the display's own frame reports),
    // where known.
    std::optional<double> refreshMs;
    // The period the display system announces, where it announces one
    // (Wayland's compositor does); it may differ from the measured one.
    std::optional<double> announcedRefreshMs;
    Vsync vsync = Vsync::Unknown;
    // Later than the acceptance bound after the target (see onsetrules.h).
    bool late = false;
};

// Short names for the run log's onset_mode and vsync columns.
QString methodName(Method method); // "present", "wayland", "paint"
QString vsyncName(Vsync vsync);    // "yes", "no", "unknown"

// Puts the picture area's content on screen. One presenter serves one
// picture area (the run window's PictureView) for the life of the window.
//
// present(id) shows what the area holds now (its picture was set before the
// call) and reports back, once, either presented(id, onset) or
// notPresented(id, reason). The report may come during the call (paint) or
// later from the event loop (Present, Wayland); the caller connects once.
// A frame the display system discarded, or a request that failed, is
// reported as notPresented: it is not an onset.
class Presenter : public QObject {
    Q_OBJECT
public:
    ~Presenter() override = default;

    virtual Method method() const = 0;

    virtual void present(quint64 id) = 0;

    // The refresh period as measured from the display's own frame reports
    // so far, where the method has them.
    virtual std::optional<double> refreshMs() const { return std::nullopt; }
    // The refresh period measured over a span of many frames, sure enough
    // to count a span of time in frames; empty until the display has
    // reported such a span.
    virtual std::optional<double> spanRefreshMs() const { return std::nullopt; }
    // Whether presentForFrame can aim at a frame of the display's own
    // counter (Onset::frame), so that a span of time is counted in frames.
    virtual bool aimsAtFrames() const { return false; }
    // Presents for the display's frame `frame` rather than the next one (the
    // next one if that frame has passed). Default: at once.
    virtual void presentForFrame(quint64 id, quint64 frame)
    {
        Q_UNUSED(frame)
        present(id);
    }

    // The picture that will most likely be presented next (decoded ahead),
    // already fitted to the area: a method that needs the picture on the
    // display server's side uploads it now, so that present() only starts
    // the presentation. Default: nothing to do.
    virtual void prepare(const QImage& picture) { Q_UNUSED(picture) }

    // This method's presentations keep failing: from now on the area is
    // painted by the toolkit again, so that paint and flush can show the
    // picture. Default: the area is painted by the toolkit already.
    virtual void fallBackToPaint() {}

signals:
    void presented(quint64 id, const presentation::Onset& onset);
    void notPresented(quint64 id, const QString& reason);
};

} // namespace presentation

Q_DECLARE_METATYPE(presentation::Onset)
