// The subject's screen: the one a run's protocol names, or the main window's.
#pragma once
#include <QString>

class QScreen;

namespace subjectscreen {

// Where a run is shown, and a sentence for the status line when it is not
// where the protocol asked.
struct Choice {
    QScreen* screen = nullptr;
    QString message;
};

// The attached screen called `name` (QScreen::name()); `fallback` (the main
// window's) when the name is empty, or, with a message saying so, when no
// attached screen has it: the run goes on there.
Choice choose(const QString& name, QScreen* fallback);

} // namespace subjectscreen
