// "Results Folder..." and "Open Results Folder": the results folder chosen and shown.
#pragma once
#include <QString>

class Dialogs;
class QWidget;
class RunLog;

namespace runlog {

// "Results Folder...": asks for a folder, starting at `log`'s, makes sure it
// exists, keeps it and has the next runs write there. The text for the
// status line; empty when the user cancelled.
QString chooseResultsFolder(Dialogs& dialogs, QWidget* parent, RunLog& log);

// "Open Results Folder": creates the folder if needed and hands it to the
// desktop's file manager. Returns the text for the status line.
QString openResultsFolder(Dialogs& dialogs, const QString& folder);

} // namespace runlog
