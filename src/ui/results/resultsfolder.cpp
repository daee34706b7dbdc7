// "Results Folder..." and "Open Results Folder".
#include "results/resultsfolder.h"

#include "common/dialogs.h"
#include "testrun/runlog.h"

#include <QDir>
#include <QFileInfo>

namespace runlog {
namespace {
// Lets the user choose the folder for run logs and opens that folder from the program. Both
// commands create the folder if it is missing and return a status text, which is empty only when
// the choice was cancelled.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

QString chooseResultsFolder(Dialogs& dialogs, QWidget* parent, RunLog& log)
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Results Folder");
    request.directory = log.folder();
    request.folder = true;
    const QStringList chosen = dialogs.openFiles(parent, request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return {};
    // The conditions below run in order: the folder is created, then tested for writing, and
    // stored only if both succeeded. The running log is switched last, so a failure leaves it with
    // its old folder.
    const QString folder = QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath());
    // A folder the logs cannot go into is refused now, not at the next run.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable() || !storeFolder(folder))
        return QStringLiteral("Error setting results folder %1!").arg(shown(folder));
    log.setFolder(folder);
    return QStringLiteral("Results folder set to %1.").arg(shown(folder));
}

QString openResultsFolder(Dialogs& dialogs, const QString& folder)
{
    // Creating the folder first lets the command work even before a run has saved something there.
    if (folder.isEmpty() || !QDir().mkpath(folder) || !dialogs.openDocument(folder))
        return QStringLiteral("Error opening results folder %1!").arg(shown(folder));
    return QStringLiteral("Results folder opened: %1.").arg(shown(folder));
}

} // namespace runlog
