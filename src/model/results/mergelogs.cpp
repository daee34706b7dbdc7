// Merging many run logs into one table, each line marked with the log it came from.
#include "results/mergelogs.h"

#include "common/textfile.h"
#include "results/logreader.h"
#include "results/runresults.h"
#include "testrun/runlog.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace mergelogs {

// Joins run logs into one table in two passes. check() reads the logs through and settles which
// are taken, the union of their columns, and the encoding and line count of each; write() reads
// the taken logs again and puts their cells under those columns. Both need the same logs in the
// same order, since check() keeps its results by a log's position in the list. merge() runs both
// passes over logs in memory, expand() turns chosen paths into sources, and saveFolder() picks a
// folder for the result.
QStringList keyColumns()
{
    return {QStringLiteral("run_start"), QStringLiteral("record"), QStringLiteral("label"), QStringLiteral("file"),
            QStringLiteral("shown"), QStringLiteral("response")};
}

Source fileSource(const QString& path, bool inFolder)
{
    return {QFileInfo(path).fileName(),
            [path]() -> std::unique_ptr<QIODevice> { return textfile::openRegularFile(path); }, path, inFolder};
}

// The function holds its own copy of the byte array, so the source may outlive the caller's. A new
// buffer for each call lets both passes read from the start.
Source bytesSource(const QString& name, const QByteArray& bytes, bool inFolder)
{
    return {name,
            [bytes]() -> std::unique_ptr<QIODevice> {
                auto buffer = std::make_unique<QBuffer>();
                // setData() has no effect on an open buffer, so it comes before open().
                buffer->setData(bytes);
                buffer->open(QIODevice::ReadOnly);
                return buffer;
            },
            QString(), inFolder};
}

namespace {

// Starts from an empty Merged, so that columns and counts gathered before the refusal do not reach
// the caller. A log number of 0 or more makes ok() false.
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

// The list a log's file name says its run presented; empty when the name is
// not as the run gave it (a copy renamed), and so says nothing of the list.
QString listOf(const QString& name, const QString& participant, const QString& host)
{
    // After the date part, an ending such as "_101502" or "_101502-2" matches; "_101502 (1)" does
    // not, and the name then counts as renamed.
    static const QRegularExpression started(QStringLiteral("_\\d{4}-\\d{2}-\\d{2}_\\d{6}(-\\d+)?$"));
    if (!started.match(QFileInfo(name).completeBaseName()).hasMatch())
        return QString();
    return runresults::listFromFileName(name, {participant, host});
}

} // namespace

// The order of the logs matters: of two logs that hold the same run the earlier one is taken, and
// the later one names it in sameAs.
Merged check(const QList<Source>& logs)
{
    const QStringList keys = keyColumns();
    Merged merged;
    merged.columns = QStringList{sourceColumn()};
    QSet<QString> seen{sourceColumn()};
    // Each run taken, by its start and computer: the list and the log.
    QHash<QString, QList<QPair<QString, int>>> runs;
    for (qsizetype i = 0; i < logs.size(); ++i) {
        const std::unique_ptr<QIODevice> device = logs[i].open();
        if (!device) {
            Merged refused = refusal(i, QString());
            refused.unread = true;
            return refused;
        }
        // Read as the results window reads a log (Windows-1252 where it is
        // not UTF-8, a line that is not whole passed over).
        const bool utf8 = logreader::isUtf8(*device);
        logreader::Reader reader(*device, utf8);
        // This reads the header and the first record as well, which the loop further down then
        // starts with.
        bool more = reader.next();
        const QStringList& header = reader.columns();
        // What is wrong with the header; a file found in a folder is then
        // passed over, a file chosen is refused.
        QString refused;
        Skip why = Skip::NotALog;
        if (!reader.ok()) {
            refused = notALog() + QStringLiteral(": ") + reader.error();
        } else if (const QString repeated = logreader::repeatedColumn(header); !repeated.isEmpty()) {
            refused = QStringLiteral("has two columns named \"%1\"").arg(repeated);
        } else if (header.contains(sourceColumn())) {
            // Asked before the key columns: a merged table has those too and would otherwise be
            // taken as a log.
            refused = QStringLiteral("is a table merged before (it has the column \"%1\"), not a run log").arg(sourceColumn());
            why = Skip::MergedTable;
        } else if (std::any_of(keys.cbegin(), keys.cend(), [&header](const QString& key) { return !header.contains(key); })) {
            refused = notALog();
        }
        // An entry is added whether or not the log is taken, so that index i in these lists stays
        // log i. The values set here are those of a log passed over; last() further down is this
        // entry.
        merged.utf8 << utf8;
        merged.logLines << 0;
        merged.taken << false;
        merged.skippedLines << logreader::Skipped();
        if (!refused.isEmpty()) {
            if (!logs[i].inFolder)
                return refusal(i, refused);
            merged.skippedLogs << SkippedLog{int(i), why, -1};
            continue;
        }
        const qsizetype start = header.indexOf(QStringLiteral("run_start"));
        // host and participant are not key columns, so either index may be -1; run_start is known
        // to be there by now.
        const qsizetype host = header.indexOf(QStringLiteral("host"));
        const qsizetype participant = header.indexOf(QStringLiteral("participant"));
        QSet<QString> own;
        QString list, lastStart, lastHost;
        int lines = 0;
        for (; more; more = reader.next()) {
            QString runStart = reader.cell(start);
            QString computer = host >= 0 ? reader.cell(host) : QString();
            if (lines == 0)
                list = listOf(logs[i].name, participant >= 0 ? reader.cell(participant) : QString(), computer);
            // A run's lines stand together: its key is made once.
            if (lines == 0 || runStart != lastStart || computer != lastHost) {
                own.insert(runStart + QLatin1Char('\n') + computer);
                lastStart = std::move(runStart);
                lastHost = std::move(computer);
            }
            ++lines;
        }
        // The header was read without fault, so an error here comes of a failed read. It refuses
        // the log even when it was found in a folder.
        if (!reader.ok())
            return refusal(i, notALog() + QStringLiteral(": ") + reader.error());
        // The same start on the same computer, of the same list where both
        // names still say it: the same run.
        int sameAs = -1;
        // With start and computer equal, the list "demo" against an empty name is the same run,
        // "demo" against "other" is not. One run in common passes the whole log over. A log
        // without records has no runs to compare and is taken with 0 lines.
        for (const QString& run : std::as_const(own))
            for (const auto& [takenList, log] : runs.value(run))
                if (sameAs < 0 && (takenList.isEmpty() || list.isEmpty() || takenList == list))
                    sameAs = log;
        if (sameAs >= 0) {
            merged.skippedLogs << SkippedLog{int(i), Skip::SameRun, sameAs};
            continue;
        }
        // Entered only for a log that is taken, so a later log is not passed over on account of
        // one that is itself left out.
        for (const QString& run : std::as_const(own))
            runs[run] << qMakePair(list, int(i));
        // Logs with the columns a, b and b, c give log_file, a, b, c. A log passed over adds no
        // columns.
        for (const QString& column : header)
            if (!seen.contains(column)) {
                seen.insert(column);
                merged.columns << column;
            }
        merged.taken.last() = true;
        merged.logLines.last() = lines;
        merged.lines += lines;
        merged.skippedLines.last() = reader.skipped();
        merged.linesSkipped += reader.skipped().count();
    }
    return merged;
}

// Counts the lines anew, while the counts from check() stay in logLines as the measure of whether
// a log has changed since.
Merged write(const QList<Source>& logs, const Merged& checked, QIODevice& out)
{
    Merged merged = checked;
    merged.lines = 0;
    QHash<QString, qsizetype> columnIndex;
    for (qsizetype c = 0; c < checked.columns.size(); ++c)
        columnIndex.insert(checked.columns[c], c);
    QByteArray piece = runlog::row(checked.columns);
    // A write that takes fewer bytes than the piece holds counts as failed.
    const auto flush = [&out, &piece] {
        const bool written = out.write(piece) == piece.size();
        piece.clear();
        return written;
    };
    QStringList cells(checked.columns.size());
    for (qsizetype i = 0; i < logs.size(); ++i) {
        if (i < checked.taken.size() && !checked.taken[i])
            continue;
        const std::unique_ptr<QIODevice> device = logs[i].open();
        if (!device || i >= checked.logLines.size()) {
            Merged refused = refusal(i, QString());
            refused.unread = true;
            return refused;
        }
        // Using the encoding found by check() saves reading the log through once more, and the
        // cells decode as they did then.
        logreader::Reader reader(*device, checked.utf8[i]);
        QList<qsizetype> into; // each of the log's columns in the table
        int lines = 0;
        const auto changed = [&] { return refusal(i, notALog() + QStringLiteral(": it changed while it was merged")); };
        while (reader.next()) {
            // The columns are mapped by name at the log's first record. In a table log_file, a, b,
            // c a log with the columns c, b gets 3, 2. A name that is unknown, or that stands
            // twice, shows that the header is not the one checked.
            if (into.isEmpty()) {
                for (const QString& column : reader.columns()) {
                    if (!columnIndex.contains(column) || into.contains(columnIndex.value(column)))
                        return changed();
                    into << columnIndex.value(column);
                }
            }
            // Emptied first, or a column that this log lacks would keep the cell of the record
            // before.
            cells.fill(QString());
            for (qsizetype c = 0; c < into.size(); ++c)
                cells[into[c]] = reader.cell(c);
            // Column 0 is log_file, which check() puts first.
            cells[0] = logs[i].name;
            piece += runlog::row(cells);
            ++merged.lines;
            // Stops at the first line beyond the count, so that a log still growing is not
            // followed to its new end: with 40 lines checked, the 41st refuses it. Too few lines
            // show after the loop.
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
    // Writes what is left of the last piece; when no log has a line, that is the header row alone.
    if (!flush())
        merged.unwritten = true;
    return merged;
}

Merged merge(const QList<Log>& logs)
{
    QList<Source> sources;
    for (const Log& log : logs)
        sources << bytesSource(log.name, log.bytes, log.inFolder);
    const Merged checked = check(sources);
    if (!checked.ok())
        return checked;
    QBuffer table;
    table.open(QIODevice::WriteOnly);
    Merged merged = write(sources, checked, table);
    // A table written in part stays behind in the local buffer, so bytes is empty unless both
    // passes succeeded.
    if (merged.ok())
        merged.bytes = table.data();
    return merged;
}

// Subfolders are not entered. A path that is not a folder becomes a file source without a test
// that it exists; check() meets that when it opens it.
QList<Source> expand(const QStringList& chosen)
{
    QList<Source> files;
    for (const QString& path : chosen) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            files << fileSource(path);
            continue;
        }
        const QDir folder(path);
        const QStringList names = folder.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
        for (const QString& name : names)
            files << fileSource(folder.filePath(name), true);
    }
    return files;
}

// Tries the documents folder, the home folder, then the folders above the results folder.
// Canonical paths are compared, so that a link leading into the results folder counts as inside
// it.
QString saveFolder(const QString& resultsFolder)
{
    const QString results = QFileInfo(resultsFolder).canonicalFilePath();
    const auto outside = [&results](const QString& folder) {
        const QString path = QFileInfo(folder).canonicalFilePath();
        if (path.isEmpty() || !QFileInfo(path).isDir())
            return false;
        if (results.isEmpty())
            return true;
        // The slash keeps /data/results2 from counting as inside /data/results. The root's path
        // already ends with one.
        return path != results && !path.startsWith(results.endsWith(QLatin1Char('/')) ? results : results + QLatin1Char('/'));
    };
    for (const QString& folder : {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()})
        if (outside(folder))
            return folder;
    // The results folder is the home folder, or holds it: the folder that
    // holds the results folder.
    QDir up(results);
    // With the results in /home/u and the documents in /home/u/Documents neither folder passes,
    // and the first step up gives /home.
    while (up.cdUp())
        if (outside(up.path()))
            return up.path();
    // Reached, for example, when the results folder is the root, which has no folder above it.
    return QDir::homePath();
}

} // namespace mergelogs
