// The program's five windows and its run log, created once at start.
#pragma once
#include <QString>

class Dialogs;
class TMainForm;
class TLabelForm;
class TOptionsForm;
class TRunForm;
class TAboutForm;
class RunLog;

// The five windows, created once at start and living until the end.
extern TMainForm* MainForm;
extern TLabelForm* LabelForm;
extern TOptionsForm* OptionsForm;
extern TRunForm* RunForm;
extern TAboutForm* AboutForm;
// The log every run writes into the results folder.
extern RunLog* ResultsLog;

// Creates the windows in their fixed order. `appDir` is the program's folder
// with a trailing '/' (empty: the folder of the running program); `dialogs`
// answers every question and file dialog and must outlive the windows.
void createWindows(Dialogs& dialogs, const QString& appDir = {});
// The same in two steps: the main window, whose start-up uses no other
// window, then the others.
void createMainWindow(Dialogs& dialogs, const QString& appDir = {});
void createOtherWindows();
// The other windows once the main window has been drawn for the first time:
// nothing on that first paint needs them, so the window shows sooner.
void createOtherWindowsAfterFirstPaint();
// Deletes them again, last created first.
void destroyWindows();
