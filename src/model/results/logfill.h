// A list's reaction times filled in again from the run log of a run over it.
#pragma once
#include "results/logreader.h"

#include <QList>
#include <QString>
#include <QStringList>

class ListDocument;

// A run's times written back into its list from the run's log, as after a
// session that ended before the list was saved (the program killed, the
// computer off). A log's visit belongs to a record of the list with the same
// number (column 0) and the same picture: the log holds the file as the run
// resolved it, absolute; the list's column 2 is resolved the same way, a
// relative name against the list's folder (or the current folder for a list
// never saved). A record visited twice (Restart) takes the last visit that
// wrote a time, as the table did; a timeout wrote an empty one.
namespace logfill {

struct Fill {
    int row = 0;  // the list's grid row
    QString time; // the visit's reaction_text; empty after a timeout
};

struct Matched {
    QList<Fill> fills;
    // Records of the log with a time that no record of the list matches, in
    // the log's order, each once: left alone and named.
    QStringList notMatched;
    // Empty when the log was read; otherwise why not, following its name
    // ("is not a run log: it has no column \"file\"").
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The folder a list's relative picture names resolve against in a run.
QString pictureFolder(const QString& listFileName);

// The fills that the log's table gives for `list`.
Matched match(const ListDocument& list, const logreader::Table& log, const QString& pictureFolder);

// The same for the log held in `bytes`.
Matched match(const ListDocument& list, const QByteArray& bytes, const QString& pictureFolder);

// Reads the log at `path`, writes its times into `list` and returns the
// status text: "12 times filled from demo_2026-12-16_101502.csv.", then
// " Not matched: records 3, 9." (or "record 3") when some were not;
// "Error reading <path>!" or "Error filling times: <path> is not a run log:
// ...!" when nothing could be filled.
QString fill(ListDocument& list, const QString& path);

} // namespace logfill
