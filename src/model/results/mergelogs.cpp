// Merging many run logs into one table, each line marked with the log it came from.
#include "results/mergelogs.h"

#include "common/textfile.h"
#include "results/logreader.h"
#include "testrun/runlog.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace mergelogs {

QStringList keyColumns()
{
    return {QStringLiteral("run_start"), QStringLiteral("record"), QStringLiteral("label"), QStringLiteral("file"),
            QStringLiteral("shown"), QStringLiteral("response")};
}

Source fileSource(const QString& path)
{
    return {QFileInfo(path).fileName(), [path]() -> std::unique_ptr<QIODevice> { return textfile::openRegularFile(path); }};
}

Source bytesSource(const QString& name, const QByteArray& bytes)
{
    return {name, [bytes]() -> std::unique_ptr<QIODevice> {
                auto buffer = std::make_unique<QBuffer>();
                buffer->setData(bytes);
                buffer->open(QIODevice::ReadOnly);
                return buffer;
            }};
}

namespace {

Merged refusal(qsizetype log, const QString& reason)
{
    Merged refused;
    refused.refused = int(log);
    refused.reason = reason;
    return refused;
}

const QString& notALog()
{
    static const QString text = QStringLiteral("is not a run log");
    return text;
}

// The merged table's lines in pieces of about this size.
constexpr qsizetype kPiece = 1 << 20;

} // namespace

Merged check(const QList<Source>& logs)
{
    const QStringList keys = keyColumns();
    Merged merged;
    merged.columns = QStringList{sourceColumn()};
    QSet<QString> seen{sourceColumn()};
    for (qsizetype i = 0; i < logs.size(); ++i) {
        const std::unique_ptr<QIODevice> device = logs[i].open();
        if (!device) {
            Merged refused = refusal(i, QString());
            refused.unread = true;
            return refused;
        }
        // Read as the results window reads a log (Windows-1252 where it is
        // not UTF-8, every line as many cells as the header).
        const bool utf8 = logreader::isUtf8(*device);
        logreader::Reader reader(*device, utf8);
        int lines = 0;
        while (reader.next())
            ++lines;
        if (!reader.ok())
            return refusal(i, notALog() + QStringLiteral(": ") + reader.error());
        const QStringList& header = reader.columns();
        const QString repeated = logreader::repeatedColumn(header);
        if (!repeated.isEmpty())
            return refusal(i, QStringLiteral("has two columns named \"%1\"").arg(repeated));
        for (const QString& key : keys)
            if (!header.contains(key))
                return refusal(i, notALog());
        for (const QString& column : header)
            if (!seen.contains(column)) {
                seen.insert(column);
                merged.columns << column;
            }
        merged.utf8 << utf8;
        merged.logLines << lines;
        merged.lines += lines;
    }
    return merged;
}

Merged write(const QList<Source>& logs, const Merged& checked, QIODevice& out)
{
    Merged merged;
    merged.columns = checked.columns;
    merged.utf8 = checked.utf8;
    merged.logLines = checked.logLines;
    QHash<QString, qsizetype> columnIndex;
    for (qsizetype c = 0; c < checked.columns.size(); ++c)
        columnIndex.insert(checked.columns[c], c);
    QByteArray piece = runlog::row(checked.columns);
    const auto flush = [&out, &piece] {
        const bool written = out.write(piece) == piece.size();
        piece.clear();
        return written;
    };
    QStringList cells(checked.columns.size());
    for (qsizetype i = 0; i < logs.size(); ++i) {
        const std::unique_ptr<QIODevice> device = logs[i].open();
        if (!device || i >= checked.logLines.size()) {
            Merged refused = refusal(i, QString());
            refused.unread = true;
            return refused;
        }
        logreader::Reader reader(*device, checked.utf8[i]);
        QList<qsizetype> into; // each of the log's columns in the table
        qsizetype ownSource = -1;
        int lines = 0;
        const auto changed = [&] { return refusal(i, notALog() + QStringLiteral(": it changed while it was merged")); };
        while (reader.next()) {
            if (into.isEmpty()) {
                for (const QString& column : reader.columns()) {
                    if (!columnIndex.contains(column) || into.contains(columnIndex.value(column)))
                        return changed();
                    into << columnIndex.value(column);
                }
                ownSource = reader.columns().indexOf(sourceColumn());
            }
            cells.fill(QString());
            for (qsizetype c = 0; c < into.size(); ++c)
                cells[into[c]] = reader.cell(c);
            // A line of a merged table keeps the log it came from.
            if (ownSource < 0 || cells[0].isEmpty())
                cells[0] = logs[i].name;
            piece += runlog::row(cells);
            ++merged.lines;
            if (++lines > checked.logLines[i])
                return changed();
            if (piece.size() >= kPiece && !flush()) {
                merged.unwritten = true;
                return merged;
            }
        }
        if (!reader.ok())
            return refusal(i, notALog() + QStringLiteral(": ") + reader.error());
        if (lines != checked.logLines[i])
            return changed();
    }
    if (!flush())
        merged.unwritten = true;
    return merged;
}

Merged merge(const QList<Log>& logs)
{
    QList<Source> sources;
    for (const Log& log : logs)
        sources << bytesSource(log.name, log.bytes);
    const Merged checked = check(sources);
    if (!checked.ok())
        return checked;
    QBuffer table;
    table.open(QIODevice::WriteOnly);
    Merged merged = write(sources, checked, table);
    if (merged.ok())
        merged.bytes = table.data();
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
