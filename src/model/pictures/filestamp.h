// A picture file's stamp, which tells whether a picture decoded ahead is still current.
#pragma once
#include <QString>
#include <QtGlobal>

// What tells one state of a picture file from another without reading it:
// where it is, how long it is, when it was last written and which file the
// name leads to. A picture decoded ahead is used only while its file's stamp
// is still the one taken before it was read.
struct FileStamp {
    QString path;        // absolute, resolved against the current folder
    bool exists = false; // a regular file (through any links) was found
    qint64 size = -1;
    qint64 modifiedNs = 0; // last write, nanoseconds since the epoch
    quint64 device = 0;    // with `inode`: a file written anew under the
    quint64 inode = 0;     // same name, or a link moved, is another file

    bool operator==(const FileStamp&) const = default;
};

// The absolute path a run resolves `fileName` to: against the current folder
// when relative; links are not followed.
QString resolvedPicturePath(const QString& fileName);

// The stamp of `fileName` now (one status call, no reading).
FileStamp stampFile(const QString& fileName);
