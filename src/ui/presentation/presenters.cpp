// Choosing the presenter this session's display system offers best.
#include "presentation/presenters.h"

#include "presentation/paintpresenter.h"
#include "presentation/picturearea.h"
#include "presentation/x11presenter.h"
#ifdef FLICKMARROW_WAYLAND
#include "presentation/waylandpresenter.h"
#endif

#include <QGuiApplication>

namespace presentation {

std::unique_ptr<Presenter> createPresenter(QWidget* area)
{
    // Unset reads as empty, which the Wayland test below takes as no preference. With "present" on
    // a Wayland platform that test fails, the xcb one does too, and paint is what remains.
    const QByteArray asked = qgetenv("FLICKMARROW_ONSET");
    if (asked == "paint")
        return std::make_unique<PaintPresenter>(area);
#ifdef FLICKMARROW_WAYLAND
    // A prefix match, since Qt's Wayland platform names can carry a suffix, as "wayland-egl" does.
    if ((asked.isEmpty() || asked == "wayland")
        && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        QString whyNot;
        if (auto presenter = WaylandPresenter::create(area, &whyNot))
            return presenter;
        qWarning("Onsets are taken at paint and flush: %s", qPrintable(whyNot));
    }
#endif
    // The cast crosses from QWidget to an unrelated base, so it is settled at run time: a plain
    // widget gives null and falls through to paint.
    if (QGuiApplication::platformName() == u"xcb") {
        if (auto* picture = dynamic_cast<PictureArea*>(area))
            if (auto presenter = X11Presenter::create(picture))
                return presenter;
    }
    return std::make_unique<PaintPresenter>(area);
}

// Test the value, not just the optional: one holding false still converts to true in a condition.
std::optional<bool> compositorRunning()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (platform == u"xcb")
        return x11CompositorRunning();
    return std::nullopt;
}

std::optional<bool> windowManagerRunning()
{
    if (QGuiApplication::platformName() == u"xcb")
        return x11WindowManagerRunning();
    return std::nullopt;
}

} // namespace presentation
