// Commands that open a results window: a chosen log, the last run's, the status button.
#pragma once
#include <QString>

class Dialogs;
class QAbstractButton;
class QAction;
class QStatusBar;
class QWidget;
class RunLog;
class TResultsForm;

// The commands that open a results window: for a log picked in a file
// dialog, for the last run's log, and the status line's button after a run.
// Each returns the text for the status line: empty when there is nothing to
// say (the window opened, or the dialog was cancelled).
namespace resultscommands {

// Opens the window of the log at `path` beside `parent`; a window already
// open for that file comes to the front instead.
QString show(QWidget* parent, Dialogs& dialogs, const QString& path);

// File > "Open Results...": picks a log, starting in the results folder.
QString open(QWidget* parent, Dialogs& dialogs, const QString& folder);

// Run > "Show Results": the last run's log.
QString showLast(QWidget* parent, Dialogs& dialogs, const RunLog* log);

// The status line's "Show Results" button, which triggers `command`; it is
// hidden until offer() finds a log.
QAbstractButton* addButton(QStatusBar* statusBar, QAction* command);

// After a run: shows the button when the run's log was written, hides it
// otherwise. The window itself never opens here, since the subject may
// still be at the screen.
void offer(QAbstractButton* button, const RunLog* log);

// The results window open for the log at `path` under `parent`, if any.
TResultsForm* openWindow(QWidget* parent, const QString& path);

} // namespace resultscommands
