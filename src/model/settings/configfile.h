// The configuration file of the seven options: reading, writing and where it lives.
#pragma once
#include "settings/options.h"

#include <QByteArray>
#include <QString>

// The configuration file "FlickmarrowConfig.cfg": fifteen lines, a title and
// then a label line and a value line for each of the seven options.
namespace configfile {

struct ReadResult {
    // The options read before the failing line; the rest as they came in.
    Options options;
    // The 1-based number of the value line that could not be read; 0 when
    // the whole file was read.
    int failedLine = 0;
    bool ok() const { return failedLine == 0; }
};

// Reads the file's bytes over `start` (normally the defaults). Each value is
// stored as soon as its line is read, and reading stops at the first value
// that cannot be read: lines 3 and 5 empty or holding a character that
// cannot make a list file (csvcharacters), line 5 equal to the delimiter,
// lines 9 or 15 not an integer. When line 5 fails, a delimiter that would
// equal the quoting character kept goes back to its start value too.
ReadResult read(const QByteArray& bytes, const Options& start = {});

// The file for these options, UTF-8 with CR LF line ends.
QByteArray write(const Options& options);

// Where the file is read from and written to. It is written in the
// program's folder when that folder can be written and either holds the
// file already or is not an installed program's (a portable copy);
// otherwise in the user's configuration folder. It is read where it is
// written once a file is there; until then a file in the program's folder is
// read (a preconfigured copy on a read-only share), so the user's own file
// wins from the first time options are stored.
struct Locations {
    QString read;
    QString write;
};
Locations locations(const QString& appDir, const QString& fileName);

} // namespace configfile
