// A run log's figures: the log read, times per label, statistics and their CSV.
#include "results/runresults.h"

#include "common/textfile.h"
#include "testrun/runlog.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace runresults {
namespace {

// A log is a few hundred lines; anything near this is not one.
constexpr qint64 kMaxLogBytes = 256LL * 1024 * 1024;
// Far above any reaction time (a run's clock counts days at most), and low
// enough that sums and plot scales of such times stay exact.
constexpr qint64 kMaxReactionMs = 1'000'000'000'000LL;

const QStringList& neededColumns()
{
    static const QStringList columns = {QStringLiteral("record"), QStringLiteral("shown"),
                                        QStringLiteral("response"), QStringLiteral("reaction_ms")};
    return columns;
}

QString notALog(const QString& fileName, const QString& why)
{
    return QStringLiteral("%1 is not a run log: %2.").arg(fileName, why);
}

std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A character of a participant code or computer name as a file name may hold
// it; any other was replaced by something when the name was made.
bool keptInFileName(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Whether `segment` of a file name stands for `value`: equal where the value
// has characters a file name keeps.
bool standsFor(const QString& segment, const QString& value)
{
    if (value.isEmpty() || segment.size() != value.size())
        return false;
    for (qsizetype i = 0; i < value.size(); ++i)
        if (keptInFileName(value.at(i)) && segment.at(i) != value.at(i))
            return false;
    return true;
}

QString numberCell(const std::optional<double>& value)
{
    return value ? QString::number(std::round(*value * 1000.0) / 1000.0, 'g', 15) : QString();
}

QString numberCell(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QString();
}

} // namespace

QString listFromFileName(const QString& fileName, const QStringList& alsoInName)
{
    static const QRegularExpression started(QStringLiteral("_\\d{4}-\\d{2}-\\d{2}_\\d{6}(-\\d+)?$"));
    QString base = QFileInfo(fileName).completeBaseName();
    const QRegularExpressionMatch match = started.match(base);
    if (!match.hasMatch())
        return base;
    base.truncate(match.capturedStart());
    // Whatever the run added to the list's name comes right before its start.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const QString& value : alsoInName) {
            const qsizetype cut = base.size() - value.size() - 1;
            if (cut > 0 && base.at(cut) == QLatin1Char('_') && standsFor(base.mid(cut + 1), value)) {
                base.truncate(cut);
                stripped = true;
            }
        }
    }
    return base;
}

Read parseLog(const QByteArray& bytes, const QString& fileName)
{
    Read read;
    read.log.fileName = fileName;
    const logreader::Parsed parsed = logreader::parse(bytes);
    if (!parsed.ok()) {
        // A file whose first line is not even read (a list file with its
        // semicolons and quotes, a picture) is named for what it is not.
        read.error = notALog(fileName, parsed.table.columns.isEmpty() && !bytes.trimmed().isEmpty()
                                           ? QStringLiteral("its first line does not name a run log's columns")
                                           : parsed.error);
        return read;
    }
    const logreader::Table& table = parsed.table;
    for (const QString& name : neededColumns())
        if (table.column(name) < 0) {
            read.error = notALog(fileName, QStringLiteral("it has no column \"%1\"").arg(name));
            return read;
        }
    const int record = table.column(QStringLiteral("record"));
    const int shown = table.column(QStringLiteral("shown"));
    const int response = table.column(QStringLiteral("response"));
    const int ms = table.column(QStringLiteral("reaction_ms"));
    const int label = table.column(QStringLiteral("label"));
    const int position = table.column(QStringLiteral("position"));
    const int start = table.column(QStringLiteral("run_start"));
    const int participant = table.column(QStringLiteral("participant"));
    const int list = table.column(QStringLiteral("list"));
    const int host = table.column(QStringLiteral("host"));
    const int logFile = table.column(QStringLiteral("log_file"));

    QSet<QString> starts;
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        const QStringList& row = table.rows[i];
        const int line = table.lines[i];
        Visit visit;
        visit.position = int(i) + 1;
        if (position >= 0)
            if (const auto p = wholeNumber(row[position]))
                visit.position = int(std::clamp<qint64>(*p, 0, std::numeric_limits<int>::max()));
        visit.run = start >= 0 ? row[start] : QString();
        visit.record = row[record];
        visit.label = label >= 0 ? row[label] : QString();
        if (row[shown] != QLatin1String("yes") && row[shown] != QLatin1String("no")) {
            read.error = notALog(fileName, QStringLiteral("line %1 has \"%2\" in the column \"shown\"").arg(line).arg(row[shown]));
            return read;
        }
        visit.shown = row[shown] == QLatin1String("yes");
        visit.press = row[response] == QLatin1String("press");
        if (!row[ms].isEmpty()) {
            visit.ms = wholeNumber(row[ms]);
            if (!visit.ms || *visit.ms < 0 || *visit.ms > kMaxReactionMs) {
                read.error = notALog(fileName, QStringLiteral("line %1 has \"%2\" in the column \"reaction_ms\"").arg(line).arg(row[ms]));
                return read;
            }
        }
        starts.insert(visit.run);
        read.log.visits << visit;
    }

    const QStringList* first = table.rows.isEmpty() ? nullptr : &table.rows.first();
    auto firstCell = [first](int column) { return first && column >= 0 ? first->at(column) : QString(); };
    read.log.participant = firstCell(participant);
    read.log.start = firstCell(start);
    read.log.runs = int(starts.size());
    if (list >= 0 && first)
        read.log.list = firstCell(list);
    else
        read.log.list = listFromFileName(logFile >= 0 && first ? firstCell(logFile) : fileName,
                                         {read.log.participant, firstCell(host)});
    return read;
}

Read readLog(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const std::optional<QByteArray> bytes = textfile::readRegularFile(path, kMaxLogBytes);
    if (!bytes) {
        Read read;
        read.log.fileName = name;
        read.error = QStringLiteral("Error opening results file %1!").arg(name);
        return read;
    }
    return parseLog(*bytes, name);
}

Stats stats(const QString& label, const QList<qint64>& times, int thresholdMs)
{
    Stats s;
    s.label = label;
    s.n = int(times.size());
    if (times.isEmpty())
        return s;
    QList<qint64> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    s.min = sorted.first();
    s.max = sorted.last();
    const double n = double(sorted.size());
    const double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / n;
    s.mean = mean;
    const qsizetype mid = sorted.size() / 2;
    s.median = sorted.size() % 2 ? double(sorted[mid]) : (double(sorted[mid - 1]) + double(sorted[mid])) / 2.0;
    if (sorted.size() > 1) {
        double squares = 0;
        for (const qint64 t : sorted)
            squares += (double(t) - mean) * (double(t) - mean);
        s.sd = std::sqrt(squares / (n - 1));
    }
    s.anticipations = int(std::count_if(sorted.begin(), sorted.end(), [thresholdMs](qint64 t) { return t < thresholdMs; }));
    return s;
}

Results summarize(const Log& log, int thresholdMs)
{
    Results results;
    results.thresholdMs = thresholdMs;
    // The last line of each record in each run.
    QHash<QPair<QString, QString>, qsizetype> last;
    QHash<QString, qsizetype> runOrder; // each run by its first line's place
    for (qsizetype i = 0; i < log.visits.size(); ++i) {
        const Visit& v = log.visits[i];
        last.insert({v.run, v.record}, i);
        if (!runOrder.contains(v.run))
            runOrder.insert(v.run, runOrder.size());
    }
    QList<qsizetype> kept = last.values();
    std::sort(kept.begin(), kept.end(), [&](qsizetype a, qsizetype b) {
        const Visit& x = log.visits[a];
        const Visit& y = log.visits[b];
        const qsizetype rx = runOrder.value(x.run);
        const qsizetype ry = runOrder.value(y.run);
        return std::tie(rx, x.position, a) < std::tie(ry, y.position, b);
    });

    QStringList labels;
    QHash<QString, QList<qint64>> times;
    QList<qint64> all;
    for (const qsizetype i : kept) {
        const Visit& v = log.visits[i];
        Point p;
        p.position = v.position;
        p.record = v.record;
        p.label = v.label;
        p.shown = v.shown;
        if (v.shown) {
            ++results.shown;
            if (v.press && v.ms) {
                p.ms = v.ms;
                p.anticipation = *v.ms < thresholdMs;
                if (!labels.contains(v.label))
                    labels << v.label;
                times[v.label] << *v.ms;
                all << *v.ms;
            }
        } else {
            ++results.notShown;
        }
        results.points << p;
    }
    for (const QString& label : labels)
        results.labels << stats(label, times.value(label), thresholdMs);
    results.all = stats(QStringLiteral("(all)"), all, thresholdMs);
    results.anticipations = results.all.anticipations;
    return results;
}

QByteArray statsCsv(const Results& results)
{
    QString text = QStringLiteral("label,n,mean_ms,median_ms,sd_ms,min_ms,max_ms,anticipations,threshold_ms\r\n");
    QList<Stats> rows = results.labels;
    rows << results.all;
    for (const Stats& s : rows) {
        const QStringList cells = {runlog::cell(s.label), QString::number(s.n), numberCell(s.mean),
                                   numberCell(s.median), numberCell(s.sd), numberCell(s.min), numberCell(s.max),
                                   QString::number(s.anticipations), QString::number(results.thresholdMs)};
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QString shownNumber(const std::optional<double>& value)
{
    return value ? QString::number(*value, 'f', 1) : QString();
}

} // namespace runresults
