// Many run logs merged into one table, each line marked with the log it came from.
#pragma once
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

// The column that names each line's log.
inline QString sourceColumn() { return QStringLiteral("log_file"); }

// A log to merge: its name, written into each of its lines, and a way to
// read it from the start (nothing when it cannot be opened).
struct Source {
    QString name;
    std::function<std::unique_ptr<QIODevice>()> open;
};
// The regular file at `path`, named by its file name.
Source fileSource(const QString& path);
// Bytes in memory.
Source bytesSource(const QString& name, const QByteArray& bytes);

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
    bool ok() const { return refused < 0 && !unwritten; }
};

// Reads every log through: the table's columns, or the first log refused.
// Columns: `log_file`, then the first log's columns in its order, then every
// column not seen before as it first appears. A file whose header lacks a
// key column or names a column twice, or whose lines do not match its
// header, is refused.
Merged check(const QList<Source>& logs);

// Writes the table that `check` found to `out`, reading each log again; a
// line lacking a column has it empty, and a log merged before keeps the
// source it names. A log that no longer reads as it did is refused, and
// `out` then holds part of a table (write it through atomicfile, which
// drops it).
Merged write(const QList<Source>& logs, const Merged& checked, QIODevice& out);

struct Log {
    QString name;     // the file's name, written into each of its lines
    QByteArray bytes; // the file as read
};

// check() and write() over logs in memory, the table in `bytes`; nothing is
// merged when a log is refused.
Merged merge(const QList<Log>& logs);

// The files a choice names: a folder stands for its `.csv` files, in the order
// of their names; files stand for themselves.
QStringList expand(const QStringList& chosen);

} // namespace mergelogs
