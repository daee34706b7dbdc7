// Many run logs merged into one table, each line marked with the log it came from.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Many run logs in one table: every line of every log, the columns in the
// union of their headers, each line marked with the log it came from, written
// as the run log is written, so statistics tools read it as they read a log.
namespace mergelogs {

// The columns that make a file a run log.
QStringList keyColumns();

// The column that names each line's log.
inline QString sourceColumn() { return QStringLiteral("log_file"); }

struct Log {
    QString name;     // the file's name, written into each of its lines
    QByteArray bytes; // the file as read
};

struct Merged {
    QByteArray bytes; // the merged table, empty on failure
    int refused = -1; // the log that could not be taken
    QString reason;   // why, following its name in a message ("is not a run log")
    int lines = 0;    // lines of the logs in the table
    bool ok() const { return refused < 0; }
};

// The logs in the order given. Columns: `log_file`, then the first log's
// columns in its order, then every column not seen before as it first
// appears; a line lacking a column has it empty. A log merged before keeps
// the source it names. A file whose header lacks a key column, or whose lines
// do not match its header, is refused, and nothing is merged.
Merged merge(const QList<Log>& logs);

// The files a choice names: a folder stands for its `.csv` files, in the order
// of their names; files stand for themselves.
QStringList expand(const QStringList& chosen);

} // namespace mergelogs
