#include "testrun/mergelogs.h"

#include "common/atomicfile.h"
#include "common/dialogs.h"
#include "common/textfile.h"
#include "results/logreader.h"
#include "testrun/runlog.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <optional>

namespace mergelogs {

QStringList keyColumns()
{
    return {QStringLiteral("run_start"), QStringLiteral("record"), QStringLiteral("label"), QStringLiteral("file"),
            QStringLiteral("shown"), QStringLiteral("response")};
}

Merged merge(const QList<Log>& logs)
{
    const QStringList keys = keyColumns();
    QStringList columns{sourceColumn()};
    QHash<QString, int> columnIndex{{sourceColumn(), 0}};
    struct Table {
        QString name;
        QStringList header;
        QList<QStringList> rows;
    };
    QList<Table> tables;
    for (qsizetype i = 0; i < logs.size(); ++i) {
        const Log& log = logs[i];
        Table table{log.name, {}, {}};
        Merged refused;
        refused.refused = int(i);
        refused.reason = QStringLiteral("is not a run log");
        // Read as the results window reads a log (Windows-1252 where it is
        // not UTF-8, every line as many cells as the header).
        const logreader::Parsed parsed = logreader::parse(log.bytes);
        if (!parsed.ok()) {
            refused.reason += QStringLiteral(": ") + parsed.error;
            return refused;
        }
        table.header = parsed.table.columns;
        table.rows = parsed.table.rows;
        for (const QString& key : keys)
            if (!table.header.contains(key))
                return refused;
        for (const QString& column : std::as_const(table.header)) {
            if (!columnIndex.contains(column)) {
                columnIndex.insert(column, int(columns.size()));
                columns << column;
            }
        }
        tables << table;
    }

    const auto writeRow = [](QByteArray& out, const QStringList& cells) { out += runlog::row(cells); };
    Merged merged;
    writeRow(merged.bytes, columns);
    for (const Table& table : std::as_const(tables)) {
        const int ownSource = int(table.header.indexOf(sourceColumn()));
        for (const QStringList& row : table.rows) {
            QStringList cells(columns.size());
            for (qsizetype c = 0; c < table.header.size(); ++c)
                cells[columnIndex.value(table.header[c])] = row[c];
            // A line of a merged table keeps the log it came from.
            if (ownSource < 0 || row[ownSource].isEmpty())
                cells[0] = table.name;
            writeRow(merged.bytes, cells);
            ++merged.lines;
        }
    }
    return merged;
}

QStringList expand(const QStringList& chosen)
{
    QStringList files;
    for (const QString& path : chosen) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            files << path;
            continue;
        }
        const QDir folder(path);
        const QStringList names = folder.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
        for (const QString& name : names)
            files << folder.filePath(name);
    }
    return files;
}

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
