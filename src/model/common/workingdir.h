// The working directory, against which relative picture and media names resolve.
#pragma once
#include <QString>

// The process's working directory is shared state: relative picture and media
// names in a list resolve against it.
namespace workingdir {
// Makes `folder` current; false when it does not exist or cannot be entered.
bool change(const QString& folder);
QString current();
// The folder part of a file path (everything up to its last '/'), or empty.
QString folderOf(const QString& path);
}
