// Creating the program's windows in their fixed order, and deleting them at the end.
#include "app/windows.h"

#include "app/aboutform.h"
#include "app/mainform.h"
#include "imagelist/stringgrid.h"
#include "imagelist/labelform.h"
#include "settings/optionsform.h"
#include "testrun/runform.h"
#include "testrun/runsession.h"
#include "testrun/runlog.h"

#include <QEvent>
#include <QPlainTextEdit>

TMainForm* MainForm = nullptr;
TLabelForm* LabelForm = nullptr;
TOptionsForm* OptionsForm = nullptr;
TRunForm* RunForm = nullptr;
TAboutForm* AboutForm = nullptr;
RunLog* ResultsLog = nullptr;

void createMainWindow(Dialogs& dialogs, const QString& appDir)
{
    // The main window's start-up runs before the other windows exist and so
    // uses none of them.
    MainForm = new TMainForm(dialogs, appDir);
}

void createOtherWindows()
{
    if (RunForm)
        return;
    LabelForm = new TLabelForm(MainForm);
    OptionsForm = new TOptionsForm(MainForm, &MainForm->dialogs());
    RunForm = new TRunForm(MainForm->document(), MainForm);
    // The other windows' messages go to the main window's status line, the
    // buffer's listing to its buffer display, which shows while the options
    // dialog's buffer box is checked.
    QObject::connect(OptionsForm, &TOptionsForm::statusMessage, MainForm, &TMainForm::setStatus);
    QObject::connect(RunForm, &TRunForm::statusMessage, MainForm, &TMainForm::setStatus);
    QObject::connect(OptionsForm, &TOptionsForm::bufferBoxChanged, MainForm->bufferDisplay, &QWidget::setVisible);
    MainForm->bufferDisplay->setVisible(OptionsForm->runSettings().useBuffer);
    QObject::connect(&RunForm->session(), &RunSession::bufferListed, MainForm->bufferDisplay,
                     &QPlainTextEdit::setPlainText);
    // A run reads the options dialog's boxes as they stand when it needs
    // them, and the run settings in effect.
    RunForm->session().setSettingsSource([] {
        RunSettings settings = OptionsForm ? OptionsForm->runSettings() : RunSettings{};
        if (MainForm)
            settings.protocol = MainForm->runProtocol;
        return settings;
    });
    AboutForm = new TAboutForm(MainForm);
    // Every run writes its log.
    ResultsLog = new RunLog(runlog::storedFolder());
    RunForm->setRunListener(ResultsLog);
}

void createWindows(Dialogs& dialogs, const QString& appDir)
{
    createMainWindow(dialogs, appDir);
    createOtherWindows();
}

namespace {
// Creates the other windows right after the table's first paint.
class AfterFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the paint finishes first; input that comes after it
            // finds the windows there.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    createOtherWindows();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};
} // namespace

void createOtherWindowsAfterFirstPaint()
{
    MainForm->ImageList->viewport()->installEventFilter(new AfterFirstPaint(MainForm));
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
