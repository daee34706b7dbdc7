// Writing a whole file so that it is replaced completely or not at all.
#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Writing a whole file so that it is either replaced completely or not at
// all: the bytes go to a temporary file beside the target, which is synced
// to disk and then renamed over the target; the folder is synced after the
// rename, so that once a write has succeeded a power cut cannot bring the
// old file back. A failed write leaves the old file whole.
namespace atomicfile {

// False when the file could not be written; the old file, if any, is then
// unchanged and no temporary file is left behind.
bool write(const QString& path, const QByteArray& bytes);

// The same with the bytes made by `produce`, which writes them to the
// temporary file as it goes and answers false when that failed.
bool write(const QString& path, const std::function<bool(QIODevice&)>& produce);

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
