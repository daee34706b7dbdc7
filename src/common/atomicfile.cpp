#include "common/atomicfile.h"

#include <QSaveFile>

namespace atomicfile {

namespace {
int failures = 0;
}

ScopedFailure::ScopedFailure() { ++failures; }
ScopedFailure::~ScopedFailure() { --failures; }

bool write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size() || failures > 0) {
        file.cancelWriting(); // the temporary file goes with `file`
        return false;
    }
    return file.commit();
}

} // namespace atomicfile
