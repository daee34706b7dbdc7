// "Merge Results...": the logs chosen, merged and saved.
#include "results/mergecommand.h"

#include "common/atomicfile.h"
#include "common/dialogs.h"
#include "common/textfile.h"
#include "results/mergelogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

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

        // As large as a list may be; far more than a day of runs.
        constexpr qint64 kMaxLogBytes = 256 * 1024 * 1024;
        QList<Log> logs;
        for (const QString& file : files) {
            const std::optional<QByteArray> bytes = textfile::readRegularFile(file, kMaxLogBytes);
            if (!bytes)
                return QStringLiteral("Error reading %1!").arg(QDir::toNativeSeparators(file));
            logs << Log{QFileInfo(file).fileName(), *bytes};
        }
        const Merged merged = merge(logs);
        if (!merged.ok())
            return QStringLiteral("Error merging results: %1 %2!")
                .arg(QDir::toNativeSeparators(files[merged.refused]), merged.reason);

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
        if (!atomicfile::write(target, merged.bytes))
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
