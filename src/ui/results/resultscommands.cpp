// Commands that open a results window: a chosen log, the last run's, the status button.
#include "results/resultscommands.h"

#include "common/dialogs.h"
#include "results/resultsform.h"
#include "results/runresults.h"
#include "testrun/runlog.h"

#include <QAction>
#include <QFileInfo>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>

namespace resultscommands {

// Opens results windows and keeps them to one for each log file under a parent. The routes from
// the file dialog and from the last run both end in show, which looks for an open window here
// before it reads the log and builds a new form. The lookup relies on the forms being direct
// children of the parent, and without a parent it finds none. The status line's button only
// triggers an action, and offer decides after a run whether it can be seen.
TResultsForm* openWindow(QWidget* parent, const QString& path)
{
    if (!parent)
        return nullptr;
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (TResultsForm* form : parent->findChildren<TResultsForm*>(QString(), Qt::FindDirectChildrenOnly))
        if (QFileInfo(form->logPath()).absoluteFilePath() == wanted)
            return form;
    return nullptr;
}

namespace {

// Within the screen's free area, frame and all, centred: a window that opens
// partly below the screen hides its buttons. The frame is not known before
// the window manager adds it, so room is left for a title bar and borders.
void place(QWidget& form, const QWidget* parent)
{
    // The parent's screen is preferred, since the form has not been shown yet and should appear
    // where the user is working.
    const QScreen* screen = parent ? parent->screen() : form.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame(16, 48);
    // In a free area of 1920 by 1080, a form of 1000 by 1200 is cut to 1000 by 1032. With the
    // frame it takes 1016 by 1080 and goes to 452, 0 within the area.
    form.resize(form.size().boundedTo(area.size() - frame));
    const QSize outer = form.size() + frame;
    form.move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}

} // namespace

QString show(QWidget* parent, Dialogs& dialogs, const QString& path)
{
    try {
        if (TResultsForm* open = openWindow(parent, path)) {
            open->raise();
            open->activateWindow();
            return {};
        }
        // The log is read before a form exists, so an unreadable one leaves no empty window
        // behind, just the reader's error text.
        runresults::Read read = runresults::readLog(path);
        if (!read.ok())
            return read.error;
        // The parent owns the form, and that parentage is also how openWindow finds it next time.
        auto* form = new TResultsForm(dialogs, std::move(read.log), path, parent);
        place(*form, parent);
        form->show();
        return {};
    } catch (...) {
        return QStringLiteral("Error opening results file %1!").arg(QFileInfo(path).fileName());
    }
}

QString open(QWidget* parent, Dialogs& dialogs, const QString& folder)
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Open Results");
    request.filters = {QStringLiteral("Run logs (*.csv)"), QStringLiteral("All files (*)")};
    request.directory = folder;
    const QStringList files = dialogs.openFiles(parent, request);
    return files.isEmpty() ? QString() : show(parent, dialogs, files.first());
}

QString showLast(QWidget* parent, Dialogs& dialogs, const RunLog* log)
{
    // The file is looked for on disk as well, because a log's path may outlive its file.
    if (!log || log->filePath().isEmpty() || !QFileInfo(log->filePath()).isFile())
        return QStringLiteral("No run has saved results yet.");
    return show(parent, dialogs, log->filePath());
}

QAbstractButton* addButton(QStatusBar* statusBar, QAction* command)
{
    auto* button = new QToolButton(statusBar);
    button->setObjectName(QStringLiteral("showResultsButton"));
    button->setText(QStringLiteral("Show Results"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QToolButton::clicked, command, &QAction::trigger);
    statusBar->addPermanentWidget(button);
    button->hide();
    return button;
}

void offer(QAbstractButton* button, const RunLog* log)
{
    // A null log, a failed one or a missing file hides the button, even if an earlier run had
    // shown it.
    if (button)
        button->setVisible(log && !log->failed() && QFileInfo(log->filePath()).isFile());
}

} // namespace resultscommands
