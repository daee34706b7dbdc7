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
// that cannot be read: lines 3 and 5 empty, lines 9 or 15 not an integer.
ReadResult read(const QByteArray& bytes, const Options& start = {});

// The file for these options, UTF-8 with CR LF line ends.
QByteArray write(const Options& options);

// Where the file lives: in the program's folder when that folder already
// holds the file, or is writable and not an installed program's (a portable
// copy); otherwise in the user's configuration folder.
QString location(const QString& appDir, const QString& fileName);

} // namespace configfile
