#pragma once
#include <QByteArray>
#include <QString>

// Writing a whole file so that it is either replaced completely or not at
// all: the bytes go to a temporary file beside the target, which is flushed
// and then renamed over the target. A failed write leaves the old file whole.
namespace atomicfile {

// False when the file could not be written; the old file, if any, is then
// unchanged and no temporary file is left behind.
bool write(const QString& path, const QByteArray& bytes);

// While one of these lives, every write to `path` (to any path when empty)
// fails after its temporary file has been written and before it replaces
// the target, as a full disk or a folder turned read-only would. For tests,
// which cannot take write access away from a privileged user.
class ScopedFailure {
public:
    explicit ScopedFailure(const QString& path = {});
    ~ScopedFailure();
    ScopedFailure(const ScopedFailure&) = delete;
    ScopedFailure& operator=(const ScopedFailure&) = delete;

private:
    QString path_;
};

} // namespace atomicfile
