/*
 * Works on a sorted copy without duplicates, so the count and the named records agree whatever
 * order or repeats come in.
 */
#include "testrun/runsummary.h"

#include <QStringList>

#include <algorithm>

namespace runsummary {

QString notShownText(const QList<int>& records)
{
    QList<int> sorted = records;
    std::sort(sorted.begin(), sorted.end());
    // std::unique drops only adjacent repeats, hence the sort first: 7, 3, 7 becomes 3, 7.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.isEmpty())
        return {};
    constexpr qsizetype kNamed = 10;
    QStringList names;
    for (qsizetype i = 0; i < sorted.size() && i < kNamed; ++i)
        names << QString::number(sorted[i]);
    QString list = names.join(QStringLiteral(", "));
    // Twelve distinct records give ten numbers and " and 2 more"; exactly ten get no tail.
    if (sorted.size() > kNamed)
        list += QStringLiteral(" and %1 more").arg(sorted.size() - kNamed);
    const qsizetype n = sorted.size();
    return QStringLiteral("%1 %2 not shown: %3 %4.")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"))
        .arg(n == 1 ? QStringLiteral("record") : QStringLiteral("records"))
        .arg(list);
}

} // namespace runsummary
