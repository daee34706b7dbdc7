// The run log reader on arbitrary bytes: it must never crash; a table it
// reads must come back cell for cell once written again; and the figures of
// a log it accepts must hold together (each label's times within their
// minimum and maximum, the counts adding up, every time in one bin of the
// histogram, the table's CSV readable).
#include "results/logreader.h"
#include "testrun/runlog.h"
#include "results/resultsplot.h"
#include "results/runresults.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkStats(const runresults::Stats& s)
{
    check(s.n >= 0 && s.anticipations >= 0 && s.anticipations <= s.n);
    check(bool(s.mean) == (s.n > 0) && bool(s.sd) == (s.n > 1));
    if (s.n > 0) {
        check(*s.min <= *s.max);
        check(*s.median >= double(*s.min) && *s.median <= double(*s.max));
        // The mean of huge times may round past the extremes by a little.
        check(*s.mean >= double(*s.min) * (1 - 1e-9) - 1 && *s.mean <= double(*s.max) * (1 + 1e-9) + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const logreader::Parsed parsed = logreader::parse(bytes);
    if (parsed.ok() && parsed.table.columns.size() > 1) {
        // A byte order mark first, as a reader drops one: a first cell that
        // itself begins with one (a file with two) then reads back the same.
        QByteArray text("\xEF\xBB\xBF");
        for (const QStringList& row : QList<QStringList>{parsed.table.columns} + parsed.table.rows)
            text += runlog::row(row);
        const logreader::Parsed again = logreader::parse(text);
        check(again.ok() && again.table.columns == parsed.table.columns && again.table.rows == parsed.table.rows);
    }

    const runresults::Read read = runresults::parseLog(bytes, QStringLiteral("fuzz.csv"));
    check(read.ok() != read.error.startsWith(QLatin1String("fuzz.csv is not a run log: ")));
    if (!read.ok())
        return 0;
    for (const int threshold : {0, 100, 1000000}) {
        const runresults::Results r = runresults::summarize(read.log, threshold);
        check(r.shown + r.notShown == r.points.size());
        int n = 0;
        for (const runresults::Stats& s : r.labels) {
            checkStats(s);
            n += s.n;
        }
        checkStats(r.all);
        check(n == r.all.n);
        QList<qint64> times;
        for (const runresults::Point& p : r.points)
            if (p.ms)
                times << *p.ms;
        const resultsplot::Histogram h = resultsplot::histogram(times);
        int binned = 0;
        for (const int count : h.counts)
            binned += count;
        check(binned == times.size() && h.counts.size() <= 21);
        const logreader::Parsed table = logreader::parse(runresults::statsCsv(r));
        check(table.ok() && table.table.rows.size() == r.labels.size() + 1);
    }
    return 0;
}
