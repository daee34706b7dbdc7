// A child process for the run log tests: writes numbered visits into a run
// log and reports each one on standard output once visitEnded has returned.
//
//   logwriter <folder> step        waits for a line on standard input after each report
//   logwriter <folder> free        goes on without waiting, up to 100,000 visits
//   logwriter <folder> limit <n>   files may grow to n bytes; 50 visits, then the summary
//   logwriter <folder> sweep <from> <to>
//                                  one run for each size limit from..to (in a
//                                  subfolder named by it), two awkward visits
//                                  each; per run a line "<path>\t<summary>"
//
// The first line out is "file <path>"; then one line "<n>" per visit; in
// limit mode a last line "summary <text>".
#include "logvisits.h"
#include "testrun/runlog.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// A full disk, as far as this process can tell: writes beyond `limit` bytes
// fail with EFBIG instead of ending the process.
bool limitFileSize(rlim_t limit)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, RLIM_INFINITY};
    return setrlimit(RLIMIT_FSIZE, &r) == 0;
}

int sweep(const QString& folder, int from, int to)
{
    for (int limit = from; limit <= to; ++limit) {
        if (!limitFileSize(rlim_t(limit)))
            return 3;
        RunLog log(folder + QLatin1Char('/') + QString::number(limit));
        log.runStarted(logvisits::start(), QStringLiteral("/lists/demo.csv"));
        log.visitEnded(logvisits::awkward(1));
        log.visitEnded(logvisits::awkward(2));
        log.runEnded();
        say(log.filePath().toUtf8() + '\t' + log.summary().toUtf8());
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QByteArray mode = argv[2];
    if (mode == "sweep")
        return argc < 5 ? 2 : sweep(QString::fromLocal8Bit(argv[1]), std::atoi(argv[3]), std::atoi(argv[4]));
    int visits = 100'000;
    if (mode == "limit") {
        if (argc < 4)
            return 2;
        if (!limitFileSize(rlim_t(std::strtoull(argv[3], nullptr, 10))))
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
