#include "app/windows.h"

#include "app/aboutform.h"
#include "app/mainform.h"
#include "imagelist/labelform.h"
#include "settings/optionsform.h"
#include "testrun/runform.h"
#include "testrun/runlog.h"

TMainForm* MainForm = nullptr;
TLabelForm* LabelForm = nullptr;
TOptionsForm* OptionsForm = nullptr;
TRunForm* RunForm = nullptr;
TAboutForm* AboutForm = nullptr;
RunLog* ResultsLog = nullptr;

void createWindows(Dialogs& dialogs, const QString& appDir)
{
    // The main window's start-up runs before the other windows exist and so
    // uses none of them.
    MainForm = new TMainForm(dialogs, appDir);
    LabelForm = new TLabelForm(MainForm);
    OptionsForm = new TOptionsForm(MainForm);
    RunForm = new TRunForm(MainForm);
    AboutForm = new TAboutForm(MainForm);
    // Every run writes its log.
    ResultsLog = new RunLog(runlog::storedFolder());
    RunForm->setRunListener(ResultsLog);
}

void destroyWindows()
{
    if (RunForm)
        RunForm->setRunListener(nullptr);
    delete ResultsLog;
    ResultsLog = nullptr;
    delete AboutForm;
    AboutForm = nullptr;
    delete RunForm;
    RunForm = nullptr;
    delete OptionsForm;
    OptionsForm = nullptr;
    delete LabelForm;
    LabelForm = nullptr;
    delete MainForm;
    MainForm = nullptr;
}
