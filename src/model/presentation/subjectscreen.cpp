// Finding the subject's screen among the attached ones.
#include "presentation/subjectscreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace subjectscreen {

// Looks up an attached screen by exact, case-sensitive name and otherwise returns the fallback,
// filling the message only when a non-empty name found no match.
Choice choose(const QString& name, QScreen* fallback)
{
    if (name.isEmpty())
        return {fallback, {}};
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return {screen, {}};
    return {fallback,
            QStringLiteral("Screen \"%1\" is not attached; the run is shown on the main window's screen.").arg(name)};
}

} // namespace subjectscreen
