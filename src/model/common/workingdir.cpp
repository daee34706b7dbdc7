// The process's working directory: changing it, reading it, and a path's folder part.
#include "common/workingdir.h"

#include <QDir>

namespace workingdir {

bool change(const QString& folder)
{
    return !folder.isEmpty() && QDir::setCurrent(folder);
}

QString current()
{
    return QDir::currentPath();
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace workingdir
