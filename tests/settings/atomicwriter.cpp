// A child process for the whole-file tests: replaces files under a file-size limit.
//
//   atomicwriter <source> once|lines <folder> <limit>...
//
// For each limit, with files allowed to grow to that many bytes, writes the
// source's bytes over <folder>/<limit> through atomicfile::write: in one
// write (once), or a line at a time as the list and table writers do
// (lines). One line out per limit: "<limit> saved" or "<limit> failed".
#include "common/atomicfile.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {
// A full disk, as far as this process can tell: writes beyond `limit` bytes
// fail with EFBIG instead of ending the process.
bool limitFileSize(rlim_t limit)
{
    const rlimit r{limit, RLIM_INFINITY};
    return setrlimit(RLIMIT_FSIZE, &r) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = source.readAll();
    const bool lines = QByteArray(argv[2]) == "lines";
    const QString folder = QString::fromLocal8Bit(argv[3]);
    std::signal(SIGXFSZ, SIG_IGN);
    for (int i = 4; i < argc; ++i) {
        const QByteArray limit = argv[i];
        if (!limitFileSize(rlim_t(std::strtoull(limit.constData(), nullptr, 10))))
            return 3;
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(limit);
        const bool saved = !lines ? atomicfile::write(path, bytes) : atomicfile::write(path, [&](QIODevice& out) {
            for (qsizetype at = 0; at < bytes.size();) {
                const qsizetype end = bytes.indexOf('\n', at);
                const qsizetype next = end < 0 ? bytes.size() : end + 1;
                if (out.write(bytes.constData() + at, next - at) != next - at)
                    return false;
                at = next;
            }
            return true;
        });
        if (!limitFileSize(RLIM_INFINITY))
            return 3;
        std::printf("%s %s\n", limit.constData(), saved ? "saved" : "failed");
    }
    return 0;
}
