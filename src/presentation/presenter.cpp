/*
 * Picks the way pictures are put on screen and supplies the texts for methods and vsync states.
 * createPresenter tries the X11 presenter where it can apply and otherwise falls through to
 * painting, so a caller gets a presenter either way.
 */
#include "presentation/presenter.h"

#include "presentation/paintpresenter.h"
#include "presentation/picturearea.h"
#include "presentation/x11presenter.h"

#include <QGuiApplication>

namespace presentation {

QString methodName(Method method)
{
    switch (method) {
    case Method::Present:
        return QStringLiteral("present");
    case Method::Wayland:
        return QStringLiteral("wayland");
    case Method::Paint:
        break;
    }
    return QStringLiteral("paint");
}

QString vsyncName(Vsync vsync)
{
    switch (vsync) {
    case Vsync::Yes:
        return QStringLiteral("yes");
    case Vsync::No:
        return QStringLiteral("no");
    case Vsync::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::unique_ptr<Presenter> createPresenter(QWidget* area)
{
    const QByteArray asked = qgetenv("FLICKMARROW_ONSET");
    // Setting the variable to "paint" forces the fallback even on X11; other values change
    // nothing.
    if (asked != "paint" && QGuiApplication::platformName() == u"xcb") {
        // Two things can still lead to the fallback: an area that is not a PictureArea, and a
        // create() that returns null.
        if (auto* picture = dynamic_cast<PictureArea*>(area))
            if (auto presenter = X11Presenter::create(picture))
                return presenter;
    }
    return std::make_unique<PaintPresenter>(area);
}

std::optional<bool> compositorRunning()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == u"wayland")
        return true;
    if (platform == u"xcb")
        return x11CompositorRunning();
    // On other platforms the answer is unknown, which callers must keep apart from false.
    return std::nullopt;
}

} // namespace presentation
