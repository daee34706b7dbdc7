// A child process for the run log tests: writes numbered visits into a run
// log and reports each one on standard output once visitEnded has returned.
//
//   logwriter <folder> step        waits for a line on standard input after each report
//   logwriter <folder> free        goes on without waiting, up to 100,000 visits
//   logwriter <folder> limit <n>   files may grow to n bytes; 50 visits, then the summary
//
// The first line out is "file <path>"; then one line "<n>" per visit; in
// limit mode a last line "summary <text>".
#include "logvisits.h"
#include "testrun/runlog.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {
void say(const QByteArray& text)
{
    const QByteArray line = text + '\n';
    const char* p = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QByteArray mode = argv[2];
    int visits = 100'000;
    if (mode == "limit") {
        if (argc < 4)
            return 2;
        // A full disk, as far as this process can tell: writes beyond the
        // limit fail with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = rlim_t(std::strtoull(argv[3], nullptr, 10));
        const rlimit r{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0)
            return 3;
        visits = 50;
    }
    RunLog log(QString::fromLocal8Bit(argv[1]));
    log.runStarted(logvisits::start(), QStringLiteral("/lists/demo.csv"));
    say("file " + log.filePath().toUtf8());
    for (int n = 1; n <= visits; ++n) {
        log.visitEnded(logvisits::numbered(n));
        say(QByteArray::number(n));
        if (mode == "step") {
            char c = 0;
            if (::read(STDIN_FILENO, &c, 1) != 1)
                return 0;
        }
    }
    log.runEnded();
    say("summary " + log.summary().toUtf8());
    return 0;
}
