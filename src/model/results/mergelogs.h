// Many run logs merged into one table, each line marked with the log it came from.
#pragma once
#include "results/logreader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

// Many run logs in one table: every line of every log, the columns in the
// union of their headers, each line marked with the log it came from, written
// as the run log is written, so statistics tools read it as they read a log.
// The logs are read one record at a time, twice (once to check them and find
// the columns, once to write), so the memory a merge takes depends neither
// on the logs' sizes nor on how many there are.
namespace mergelogs {

// The columns that make a file a run log.
QStringList keyColumns();

// The column that names each line's log: a file that has it is a merged
// table, never taken in as a log, since its lines are in their logs.
inline QString sourceColumn() { return QStringLiteral("log_file"); }

// A log to merge: its name, written into each of its lines, and a way to
// read it from the start (nothing when it cannot be opened).
struct Source {
    QString name;
    std::function<std::unique_ptr<QIODevice>()> open;
    QString path; // the file's path, as messages name it (empty for bytes)
    // Found in a chosen folder, not chosen itself: passed over when it is
    // not a run log (a display check's timing, a merged table).
    bool inFolder = false;
};
// The regular file at `path`, named by its file name.
Source fileSource(const QString& path, bool inFolder = false);
// Bytes in memory.
Source bytesSource(const QString& name, const QByteArray& bytes, bool inFolder = false);

// Why a log was passed over.
enum class Skip {
    NotALog,     // found in a folder, and not a run log
    MergedTable, // found in a folder, and a table merged before
    SameRun,     // a run already taken from another log
};
struct SkippedLog {
    int log = -1;
    Skip why = Skip::NotALog;
    int sameAs = -1; // SameRun: the log the run was taken from
};

struct Merged {
    QByteArray bytes;       // the merged table (merge() only), empty on failure
    int refused = -1;       // the log that could not be taken
    QString reason;         // why, following its name in a message ("is not a run log")
    bool unread = false;    // the refused log could not be opened or read at all
    bool unwritten = false; // writing the table failed
    int lines = 0;          // lines of the logs in the table
    QStringList columns;    // the table's columns
    QList<bool> utf8;       // each log's text is UTF-8 (else Windows-1252)
    QList<int> logLines;    // each log's lines
    QList<bool> taken;      // each log is in the table (else skippedLogs says why)
    QList<SkippedLog> skippedLogs;
    QList<logreader::Skipped> skippedLines; // each log's lines that were not whole
    int linesSkipped = 0;                   // all of them
    bool ok() const { return refused < 0 && !unwritten; }
};

// Reads every log through: the table's columns, or the first log refused.
// Columns: `log_file`, then the first taken log's columns in its order, then
// every column not seen before as it first appears. A file whose header
// lacks a key column or names a column twice, or a merged table, is refused
// when chosen, and passed over when found in a folder. A log that holds a
// run already taken is passed over, so that no run's lines count twice: the
// same `run_start` (to the millisecond, with its UTC offset) and `host`, of
// the same list where both file names still say it (a copy renamed says
// nothing of its list). A log's line that is not whole is passed over too.
Merged check(const QList<Source>& logs);

// Writes the table that `check` found to `out`, reading each taken log
// again; a line lacking a column has it empty. A log that no longer reads as
// it did is refused, and `out` then holds part of a table (write it through
// atomicfile, which drops it).
Merged write(const QList<Source>& logs, const Merged& checked, QIODevice& out);

struct Log {
    QString name;     // the file's name, written into each of its lines
    QByteArray bytes; // the file as read
    bool inFolder = false;
};

// check() and write() over logs in memory, the table in `bytes`; nothing is
// merged when a log is refused.
Merged merge(const QList<Log>& logs);

// The files a choice names: a folder stands for its `.csv` files, in the order
// of their names (each inFolder); files stand for themselves.
QList<Source> expand(const QStringList& chosen);

// The folder the merged table is saved in unless the user goes elsewhere:
// the documents folder, or the home folder where there is none, never the
// results folder or a folder inside it, so that merging the folder again
// does not meet the table.
QString saveFolder(const QString& resultsFolder);

} // namespace mergelogs
