// "Merge Results...": the logs chosen, merged and saved.
#include "results/mergecommand.h"

#include "common/atomicfile.h"
#include "common/dialogs.h"
#include "results/mergelogs.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QStandardPaths>

namespace mergelogs {

QString mergeResults(Dialogs& dialogs, QWidget* parent, const QString& resultsFolder)
{
    try {
        Dialogs::FileRequest logsRequest;
        logsRequest.title = QStringLiteral("Merge Results");
        logsRequest.filters = QStringList{QStringLiteral("Run logs (*.csv)"), QStringLiteral("All files (*)")};
        logsRequest.directory = resultsFolder;
        logsRequest.multiple = true;
        logsRequest.orFolder = true;
        const QStringList chosen = dialogs.openFiles(parent, logsRequest);
        if (chosen.isEmpty())
            return {};
        const QStringList files = expand(chosen);
        if (files.isEmpty())
            return QStringLiteral("No run logs in %1!").arg(QDir::toNativeSeparators(chosen.first()));

        QList<Source> logs;
        for (const QString& file : files)
            logs << fileSource(file);
        const auto refusedText = [&files](const Merged& refused) {
            const QString file = QDir::toNativeSeparators(files[refused.refused]);
            return refused.unread ? QStringLiteral("Error reading %1!").arg(file)
                                  : QStringLiteral("Error merging results: %1 %2!").arg(file, refused.reason);
        };
        const Merged checked = check(logs);
        if (!checked.ok())
            return refusedText(checked);

        Dialogs::FileRequest saveRequest;
        saveRequest.title = QStringLiteral("Save Merged Results");
        saveRequest.filters = QStringList{QStringLiteral("CSV files (*.csv)")};
        // Not among the logs, so that merging the folder again does not
        // take the table in too.
        saveRequest.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        saveRequest.fileName = QStringLiteral("merged_results.csv");
        const QString target = dialogs.saveFile(parent, saveRequest);
        if (target.isEmpty())
            return {};
        if (QFileInfo::exists(target)
            && !dialogs.confirm(parent, QStringLiteral("The file ") + target
                                            + QStringLiteral(" already exists. Do you want to overwrite it?")))
            return {};
        Merged merged;
        const bool written = atomicfile::write(target, [&](QIODevice& out) {
            merged = write(logs, checked, out);
            return merged.ok();
        });
        if (merged.refused >= 0)
            return refusedText(merged);
        if (!written)
            return QStringLiteral("Error saving merged results to %1!").arg(QDir::toNativeSeparators(target));
        return QStringLiteral("%1 %2 of %3 %4 merged into %5.")
            .arg(merged.lines)
            .arg(merged.lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
            .arg(logs.size())
            .arg(logs.size() == 1 ? QStringLiteral("run log") : QStringLiteral("run logs"))
            .arg(QDir::toNativeSeparators(target));
    } catch (...) {
        return QStringLiteral("Error merging results!");
    }
}

} // namespace mergelogs
