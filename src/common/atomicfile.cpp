#include "common/atomicfile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace atomicfile {

namespace {
// Paths whose writes are made to fail; an empty one stands for every path.
QStringList& failing()
{
    static QStringList paths;
    return paths;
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size() || mustFail(path)) {
        file.cancelWriting(); // the temporary file goes with `file`
        return false;
    }
    return file.commit();
}

} // namespace atomicfile
