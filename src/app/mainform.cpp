// The main window: its layout, menu, start-up, closing question and help command.
#include "app/mainform.h"

#include "app/aboutform.h"
#include "app/guidewindow.h"
#include "app/statusline.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "common/workingdir.h"
#include "imagelist/listdocument.h"
#include "imagelist/listrules.h"
#include "media/videofiles.h"
#include "imagelist/picturecheck.h"
#include "presentation/displaycheckwindow.h"
#include "results/resultscommands.h"
#include "settings/optionsform.h"
#include "settings/protocolfile.h"
#include "results/mergecommand.h"
#include "testrun/participant.h"
#include "testrun/runorder.h"
#include "testrun/runlog.h"
#include "results/resultsfolder.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Builds the main window and connects its menu to the commands that edit, run and report on an
// image list. The constructor lays out the table, the buffer display and the status line, then the
// menu, and last calls FormCreate, which reads the configuration and starts an empty list in those
// widgets. Menu handlers pass the work on, and what a command has to tell ends up as the one text
// on the status line, through setStatus or reportOutcome. Closing goes through closeEvent and its
// question, whichever way it was started.
const char* const kQuitQuestion = "All changes will be lost. Do you really want to quit?";
const char* const kHelpFile = "usersGuide.pdf";
const char* const kHelpError = "Error opening help file!";
const char* const kConfigError = "Error loading configurations!";
const char* const kOptionError = "Error saving option!";
} // namespace

// document_ must exist before the member initializers run: ListFileName is a reference bound to
// document_->ListFileName. Members are initialized in the order of their declaration, so moving
// document_ further down in the class would bind that reference through an unset pointer.
TMainForm::TMainForm(Dialogs& dialogs, const QString& appDir)
    : document_(new ListDocument), dialogs_(dialogs)
{
    setWindowTitle(QStringLiteral("Flickmarrow"));
    resize(640, 480);
    setMinimumSize(640, 480);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ImageList = new StringGrid(central, document_);
    ImageList->setObjectName(QStringLiteral("ImageList"));
    bufferDisplay = new QPlainTextEdit(central);
    bufferDisplay->setObjectName(QStringLiteral("bufferDisplay"));
    bufferDisplay->setReadOnly(true);
    bufferDisplay->setLineWrapMode(QPlainTextEdit::NoWrap);
    bufferDisplay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bufferDisplay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bufferDisplay->setFixedHeight(95);
    // Relative picture names resolve as a run resolves them: against the
    // list's folder, which a run makes current, or else the working folder.
    ImageList->pictureCheck().setBaseFolder([this] {
        // Worked out anew at each call, so the base folder follows ListFileName when another list
        // is opened, and falls back to the current folder when a new list clears the name.
        return IsValidPath(ListFileName) ? workingdir::folderOf(ListFileName.trimmed()) : QDir::currentPath();
    });
    // The stretch factor 1 gives the table the spare height; the buffer display below it keeps its
    // fixed 95 pixels when the window grows.
    layout->addWidget(ImageList, 1);
    layout->addWidget(bufferDisplay);
    // Children go in the order they came: the document, after the table,
    // outlives the table that shows it.
    document_->setParent(central);
    setCentralWidget(central);

    MainStatusBar = new QStatusBar(this);
    MainStatusBar->setObjectName(QStringLiteral("MainStatusBar"));
    MainStatusBar->setSizeGripEnabled(false);
    // The designed 19 pixels, or taller when the font needs it: the status
    // bar's own layout gives its height, so no height is fixed here.
    statusLabel_ = new StatusLine(QStringLiteral("Program started"), MainStatusBar);
    statusLabel_->setObjectName(QStringLiteral("statusText"));
    statusLabel_->setMinimumHeight(14);
    MainStatusBar->addWidget(statusLabel_, 1);
    setStatusBar(MainStatusBar);

    // Needs MainStatusBar, because the menu code also puts the Show Results button on it.
    buildMenu();

    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Centres the window in the area left free by panels. With 1920 x 1040 available at the
        // origin, the centre is (959, 519), and half of 640 x 480 taken off puts the corner at
        // (639, 279).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    AppDir = appDir;
    // Last, because it fills the table and writes to the status line, and because it completes the
    // AppDir set just above.
    FormCreate();
}

bool TMainForm::IsVideoFile(const QString& fileName)
{
    return isVideoFile(fileName);
}

void TMainForm::setStatus(const QString& text)
{
    statusLabel_->setMessage(text);
}

void TMainForm::reportOutcome(const QString& text)
{
    // An empty text means a command with nothing to tell, such as a cancelled dialog; the message
    // of the command before it then stays on the line.
    if (!text.isEmpty())
        setStatus(text);
}

QString TMainForm::statusText() const
{
    return statusLabel_->message();
}

// Creates the menus in display order through one local helper, so each item gets its object name,
// shortcut and handler in the same way. Tick marks start from the stored choices.
void TMainForm::buildMenu()
{
    // Captions carry access letters ("&File": Alt+F opens the File menu);
    // the visible text stays the caption.
    auto item = [this](QMenu* menu, const char* name, const QString& caption,
                       const QKeySequence& key, void (TMainForm::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        // An empty key sequence leaves the item without a shortcut.
        action->setShortcut(key);
        // Shortcuts work wherever the focus is inside the main window,
        // also over the table, which has key bindings of its own.
        action->setShortcutContext(Qt::WindowShortcut);
        // The handlers take no argument, so the checked state that triggered() carries is dropped;
        // a handler of a checkable item asks its action instead.
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    NewList1 = item(File1, "NewList1", QStringLiteral("&New List"), QKeySequence(Qt::CTRL | Qt::Key_N), &TMainForm::NewList1Click);
    OpenList1 = item(File1, "OpenList1", QStringLiteral("&Open List"), QKeySequence(Qt::CTRL | Qt::Key_O), &TMainForm::OpenList1Click);
    File1->addSeparator();
    AddImages1 = item(File1, "AddImages1", QStringLiteral("Add &Images..."), QKeySequence(Qt::CTRL | Qt::Key_A), &TMainForm::AddImages1Click);
    RemoveImages1 = item(File1, "RemoveImages1", QStringLiteral("&Remove Images"), QKeySequence(Qt::Key_Delete), &TMainForm::RemoveImages1Click);
    File1->addSeparator();
    SaveList1 = item(File1, "SaveList1", QStringLiteral("&Save List"), QKeySequence(Qt::CTRL | Qt::Key_S), &TMainForm::SaveList1Click);
    SaveListAs1 = item(File1, "SaveListAs1", QStringLiteral("Save List &As..."), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), &TMainForm::SaveListAs1Click);
    FillTimes1 = item(File1, "FillTimes1", QStringLiteral("Fill &Times from Run Log..."), QKeySequence(), &TMainForm::FillTimes1Click);
    File1->addSeparator();
    Print1 = item(File1, "Print1", QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P), &TMainForm::Print1Click);
    File1->addSeparator();
    OpenResultsFolder1 = item(File1, "OpenResultsFolder1", QStringLiteral("Open Results &Folder"), QKeySequence(), &TMainForm::OpenResultsFolder1Click);
    OpenResults1 = item(File1, "OpenResults1", QStringLiteral("Open R&esults..."), QKeySequence(), &TMainForm::OpenResults1Click);
    MergeResults1 = item(File1, "MergeResults1", QStringLiteral("&Merge Results..."), QKeySequence(), &TMainForm::MergeResults1Click);
    ResultsFolder1 = item(File1, "ResultsFolder1", QStringLiteral("Results Fol&der..."), QKeySequence(), &TMainForm::ResultsFolder1Click);
    File1->addSeparator();
    Exit1 = item(File1, "Exit1", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_X), &TMainForm::Exit1Click);

    Edit1 = menuBar()->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Copy1 = item(Edit1, "Copy1", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), &TMainForm::Copy1Click);
    // Ctrl+A is taken by Add Images, so selecting all records needs Alt as well. Two actions with
    // the same key in one window would make it ambiguous, and neither would be triggered.
    SelectAll1 = item(Edit1, "SelectAll1", QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), &TMainForm::SelectAll1Click);
    Edit1->addSeparator();
    Label1 = item(Edit1, "Label1", QStringLiteral("&Label..."), QKeySequence(Qt::CTRL | Qt::Key_L), &TMainForm::Label1Click);
    Edit1->addSeparator();
    Options1 = item(Edit1, "Options1", QStringLiteral("&Options"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O), &TMainForm::Options1Click);

    Run1 = menuBar()->addMenu(QStringLiteral("&Run"));
    Run1->setObjectName(QStringLiteral("Run1"));
    RunTest1 = item(Run1, "RunTest1", QStringLiteral("Run &Test"), QKeySequence(Qt::Key_F9), &TMainForm::RunTest1Click);
    ShowResults1 = item(Run1, "ShowResults1", QStringLiteral("Show &Results"), QKeySequence(), &TMainForm::ShowResults1Click);
    // The button is built from the ShowResults1 action, so that action has to be created first.
    ShowResultsButton = resultscommands::addButton(MainStatusBar, ShowResults1);
    Run1->addSeparator();
    // Kept per user, apart from the configuration file.
    RandomOrder1 = item(Run1, "RandomOrder1", QStringLiteral("Random &Order"), QKeySequence(), &TMainForm::RandomOrder1Click);
    RandomOrder1->setCheckable(true);
    // setChecked does not emit triggered(), so restoring the tick does not run the handler and
    // write the setting back. The same holds for the participant item below.
    RandomOrder1->setChecked(runorder::storedRandomOrder());
    AskParticipant1 = item(Run1, "AskParticipant1", QStringLiteral("Ask for a &participant code before each run"),
                           QKeySequence(), &TMainForm::AskParticipant1Click);
    AskParticipant1->setCheckable(true);
    AskParticipant1->setChecked(participant::storedAsk());
    RunSettings1 = item(Run1, "RunSettings1", QStringLiteral("Run &Settings..."), QKeySequence(), &TMainForm::RunSettings1Click);
    Run1->addSeparator();
    CheckDisplayTiming1 = item(Run1, "CheckDisplayTiming1", QStringLiteral("&Check Display Timing..."), QKeySequence(), &TMainForm::CheckDisplayTiming1Click);

    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help2 = item(Help1, "Help2", QStringLiteral("&Help..."), QKeySequence(Qt::Key_F1), &TMainForm::Help2Click);
    Help1->addSeparator();
    About1 = item(Help1, "About1", QStringLiteral("&About..."), QKeySequence(Qt::CTRL | Qt::Key_F1), &TMainForm::About1Click);
}

// Sets the start values, reads the configuration and ends with an empty list. The options are
// reset first, so whatever a failed reading did not reach keeps its default.
void TMainForm::FormCreate()
{
    options = Options{};
    ConfigFileName = QStringLiteral("FlickmarrowConfig.cfg");
    if (AppDir.isEmpty())
        AppDir = QCoreApplication::applicationDirPath();
    // File names are appended to AppDir directly, so it must end in a slash: "/opt/app" becomes
    // "/opt/app/", and the guide is then "/opt/app/usersGuide.pdf".
    if (!AppDir.endsWith(QLatin1Char('/')))
        AppDir += QLatin1Char('/');
    // ConfigFileName has no folder of its own, so the program's folder is made current before the
    // configuration is read. It is set again afterwards, so that start-up goes on from there
    // whatever the reading did.
    workingdir::change(AppDir);
    const bool configRead = LoadConfiguration();
    workingdir::change(AppDir);
    runProtocol = protocol::storedLast();
    // The table gets its header texts even when the configuration could not
    // be read; the message about the configuration then stays on the line.
    NewList(false);
    // Must follow NewList, which puts "New list created." on the line and would replace an earlier
    // error text.
    if (!configRead)
        setStatus(QString::fromLatin1(kConfigError));
}

bool TMainForm::FormCloseQuery()
{
    return dialogs_.confirm(this, QString::fromLatin1(kQuitQuestion));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Exit1Click calls close(), which also arrives here, so the menu and the window frame ask the
    // same question. Ignoring the event keeps the window open.
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TMainForm::Help2Click()
{
    if (!workingdir::change(AppDir)) {
        setStatus(QString::fromLatin1(kHelpError));
        return;
    }
    // Without the PDF, or when no viewer can show it, the guide built into
    // the program opens in a window of its own.
    QPointer<TMainForm> self(this);
    const auto builtIn = [self] {
        if (self && !ShowBuiltInGuide(self))
            self->setStatus(QString::fromLatin1(kHelpError));
    };
    // Beside the program, or where an installed program keeps its data.
    QString guide = AppDir + QString::fromLatin1(kHelpFile);
    if (!QFileInfo(guide).isFile())
        guide = QDir::cleanPath(AppDir + QStringLiteral("../share/flickmarrow/") + QString::fromLatin1(kHelpFile));
    if (QFileInfo(guide).isFile())
        dialogs_.viewDocument(guide, builtIn);
    else
        builtIn();
}

bool TMainForm::OpenListAtStart(const QString& path)
{
    // After OK the options dialog holds the stored options, and a run reads
    // them there.
    if (OptionsForm)
        OptionsForm->showOptions(options);
    return OpenList(path);
}

void TMainForm::NewList1Click() { NewList(true); }
// With no path, OpenList takes the interactive way; OpenListAtStart passes one and gets no dialog.
void TMainForm::OpenList1Click() { OpenList(); }
void TMainForm::AddImages1Click() { AddImages(); }
void TMainForm::RemoveImages1Click() { RemoveImages(); }
void TMainForm::SaveList1Click() { SaveList(false); }
void TMainForm::SaveListAs1Click() { SaveList(true); }
void TMainForm::FillTimes1Click() { FillTimesFromLog(); }
void TMainForm::OpenResultsFolder1Click() { setStatus(runlog::openResultsFolder(dialogs_, ResultsLog->folder())); }
void TMainForm::OpenResults1Click() { reportOutcome(resultscommands::open(this, dialogs_, ResultsLog->folder())); }
void TMainForm::ShowResults1Click() { reportOutcome(resultscommands::showLast(this, dialogs_, ResultsLog)); }
void TMainForm::MergeResults1Click() { reportOutcome(mergelogs::mergeResults(dialogs_, this, ResultsLog->folder())); }
void TMainForm::ResultsFolder1Click() { reportOutcome(runlog::chooseResultsFolder(dialogs_, this, *ResultsLog)); }
void TMainForm::Exit1Click() { close(); }
void TMainForm::Copy1Click() { CopyRecords(); }
void TMainForm::SelectAll1Click() { SelectAllRecords(); }
// With several rows selected, only the topmost one is edited.
void TMainForm::Label1Click() { EditLabel(ImageList->selection().top); }
void TMainForm::Options1Click() { EditOptions(); }
void TMainForm::RunTest1Click()
{
    // Returns only when the run window has closed or no run was started, so the button is offered
    // after the log has had its chance to be written.
    RunTest();
    resultscommands::offer(ShowResultsButton, ResultsLog);
}
void TMainForm::RandomOrder1Click()
{
    // The tick has already changed when triggered() arrives, so isChecked() is the new choice. If
    // storing fails the tick stays, and RunTest, which reads the action itself, still follows it
    // until the program ends.
    if (!runorder::storeRandomOrder(RandomOrder1->isChecked()))
        setStatus(QString::fromLatin1(kOptionError));
}
void TMainForm::AskParticipant1Click()
{
    if (!participant::storeAsk(AskParticipant1->isChecked()))
        setStatus(QString::fromLatin1(kOptionError));
}
void TMainForm::RunSettings1Click() { EditRunSettings(); }
void TMainForm::CheckDisplayTiming1Click() { presentation::openDisplayCheck(this); }
void TMainForm::About1Click() { dialogs_.exec(*AboutForm); }
