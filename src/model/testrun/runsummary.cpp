// The status line's sentences after a run for pictures not shown, records timed out and media not played.
#include "testrun/runsummary.h"

#include <algorithm>
#include <cmath>

namespace runsummary {
namespace {

// "3, 7" or "1, 2, ..., 10 and 2 more", and how many records there are.
QString recordList(const QStringList& records, qsizetype& count)
{
    QStringList sorted = records;
    for (QString& r : sorted)
        r = r.trimmed();
    // By value where both are numbers (record numbers may have a sign or a
    // fraction), by text otherwise.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        // "nan" and "inf" read as numbers too; only finite ones order by value.
        okA = okA && std::isfinite(x);
        okB = okB && std::isfinite(y);
        if (okA && okB && x != y)
            return x < y;
        if (okA != okB)
            return okA;
        return a < b;
    });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    count = sorted.size();
    constexpr qsizetype kNamed = 10;
    QString list = sorted.mid(0, kNamed).join(QStringLiteral(", "));
    if (sorted.size() > kNamed)
        list += QStringLiteral(" and %1 more").arg(sorted.size() - kNamed);
    return list;
}

QString recordWord(qsizetype n)
{
    return n == 1 ? QStringLiteral("record") : QStringLiteral("records");
}

// "2 pictures not shown: records 3, 7.": the count of what, what became of
// them, and the records; empty for none.
QString countedText(const QStringList& records, const QString& one, const QString& many, const QString& what)
{
    qsizetype n = 0;
    const QString list = recordList(records, n);
    if (n == 0)
        return {};
    return QStringLiteral("%1 %2 %3: %4 %5.").arg(QString::number(n), n == 1 ? one : many, what, recordWord(n), list);
}

} // namespace

QString notShownText(const QStringList& records)
{
    return countedText(records, QStringLiteral("picture"), QStringLiteral("pictures"), QStringLiteral("not shown"));
}

QString timedOutText(const QStringList& records)
{
    return countedText(records, QStringLiteral("record"), QStringLiteral("records"), QStringLiteral("timed out"));
}

QString mediaFailedText(const QStringList& records)
{
    qsizetype n = 0;
    const QString list = recordList(records, n);
    if (n == 0)
        return {};
    return QStringLiteral("Media file could not be played at %1 %2.").arg(recordWord(n), list);
}

} // namespace runsummary
