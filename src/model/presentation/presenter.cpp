// The presenter interface's names for the run log.
#include "presentation/presenter.h"

namespace presentation {

// Turns the two enums into fixed words, using switches without a default label so that a compiler
// can warn about an unhandled enumerator.
QString methodName(Method method)
{
    switch (method) {
    case Method::Present:
        return QStringLiteral("present");
    case Method::Wayland:
        return QStringLiteral("wayland");
    case Method::Paint:
        // Paint leaves the switch and shares the final return.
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

} // namespace presentation
