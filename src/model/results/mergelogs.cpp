// Merging many run logs into one table, each line marked with the log it came from.
#include "results/mergelogs.h"

#include "common/atomicfile.h"
#include "common/textfile.h"
#include "results/logreader.h"
#include "testrun/runlog.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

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

} // namespace mergelogs
