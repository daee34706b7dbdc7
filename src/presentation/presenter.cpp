#include "presentation/presenter.h"

#include "presentation/paintpresenter.h"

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
    return std::make_unique<PaintPresenter>(area);
}

} // namespace presentation
