// Stamping a picture file: its resolved path, size, last write and identity.
#include "pictures/filestamp.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

// Turns a file name into an absolute path and records what one stat call finds there, for
// comparing two stamps later.
QString resolvedPicturePath(const QString& fileName)
{
    if (fileName.isEmpty())
        return {};
    return QFileInfo(fileName).absoluteFilePath();
}

FileStamp stampFile(const QString& fileName)
{
    FileStamp stamp;
    stamp.path = resolvedPicturePath(fileName);
    if (stamp.path.isEmpty())
        return stamp;
    struct stat st {};
    // stat follows links, so a link to a regular file passes; a folder or a failed call leaves
    // exists false with path set.
    if (::stat(QFile::encodeName(stamp.path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    return stamp;
}
