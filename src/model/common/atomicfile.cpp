// Writing a whole file so that it is replaced completely or not at all.
#include "common/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace atomicfile {

namespace {
// Paths whose writes are made to fail; an empty one stands for every path.
QStringList& failing()
{
    static QStringList paths;
    return paths;
}

// The rename lives in the folder's own data, which the disk may still hold
// only in its cache.
bool syncFolderOf(const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true; // a folder we may write but not read: nothing more to do
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    // Some file systems cannot sync a folder at all.
    const bool synced = result == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(path);
    return true;
#endif
}

// Every byte in the temporary file and on the disk. A write Qt holds in its
// buffer goes out only when the file closes, and QSaveFile::commit() does
// not look at how that went, nor at how the sync went: it would rename a
// cut file over the old one and answer true.
bool flushAndSync(QSaveFile& file)
{
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return false;
#ifdef Q_OS_UNIX
    int result;
    do {
        result = ::fdatasync(file.handle());
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL || errno == ENOTSUP;
#else
    return true;
#endif
}

bool mustFail(const QString& path)
{
    for (const QString& p : failing()) {
        if (p.isEmpty() || QFileInfo(p).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
            return true;
    }
    return false;
}
} // namespace

ScopedFailure::ScopedFailure(const QString& path)
    : path_(path)
{
    failing().append(path_);
}

ScopedFailure::~ScopedFailure()
{
    failing().removeOne(path_);
}

bool write(const QString& path, const QByteArray& bytes)
{
    return write(path, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
}

bool write(const QString& path, const std::function<bool(QIODevice&)>& produce)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A write that failed and was not checked by `produce` counts too.
    if (!produce(file) || !flushAndSync(file) || mustFail(path)) {
        file.cancelWriting(); // the temporary file goes with `file`
        return false;
    }
    return file.commit() && syncFolderOf(path);
}

} // namespace atomicfile
