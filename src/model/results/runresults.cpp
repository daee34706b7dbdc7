// A run log's figures: the log read, times per label, statistics and their CSV.
#include "results/runresults.h"

#include "common/textfile.h"
#include "testrun/runlog.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace runresults {
namespace {

// Far above any reaction time (a run's clock counts days at most), and low
// enough that sums and plot scales of such times stay exact.
constexpr qint64 kMaxReactionMs = 1'000'000'000'000LL;

// readFrom goes through these names twice: a header holding none of them gets one general message,
// a header lacking some gets the first missing name in this order.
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

// An empty text, a fraction such as "12.5" or a number beyond 64 bits gives nothing, so a caller
// can tell a bad cell from a written 0.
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
    // An empty value stands for nothing: otherwise a name ending in "_" would lose that character
    // to a run without a participant code. The lengths must agree because the comparison goes
    // place by place.
    if (value.isEmpty() || segment.size() != value.size())
        return false;
    // A character the file name could not keep matches whatever stands in its place: the value "PC
    // 1" fits the segment "PC_1" as well as "PC-1", but not "PC_2".
    for (qsizetype i = 0; i < value.size(); ++i)
        if (keptInFileName(value.at(i)) && segment.at(i) != value.at(i))
            return false;
    return true;
}

QString numberCell(const std::optional<double>& value)
{
    // Rounded to three decimals, and 'g' drops trailing zeros: 1234.56789 becomes "1234.568" and
    // 250.0 becomes "250". A missing figure gives an empty cell, which a reader of the table can't
    // take for a zero.
    return value ? QString::number(std::round(*value * 1000.0) / 1000.0, 'g', 15) : QString();
}

QString numberCell(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QString();
}

} // namespace

QString listFromFileName(const QString& fileName, const QStringList& alsoInName)
{
    // Anchored at the end, so a date inside the list's own name stays. The optional last group
    // takes a number such as "-2" after the time.
    static const QRegularExpression started(QStringLiteral("_\\d{4}-\\d{2}-\\d{2}_\\d{6}(-\\d+)?$"));
    QString base = QFileInfo(fileName).completeBaseName();
    const QRegularExpressionMatch match = started.match(base);
    if (!match.hasMatch())
        return base;
    base.truncate(match.capturedStart());
    // Whatever the run added to the list's name comes right before its start.
    for (bool stripped = true; stripped;) {
        // Passes repeat until one strips nothing, so the order of `alsoInName` need not be that of
        // the name. With "demo_P7_LAB" and {P7, LAB}, the first pass passes over P7 and cuts LAB;
        // the second cuts P7 and leaves "demo".
        stripped = false;
        for (const QString& value : alsoInName) {
            // The place where the underscore before the value would stand. Only a cut above 0 is
            // taken, so at least one character of the list's name is left; a value longer than the
            // name gives a negative one.
            const qsizetype cut = base.size() - value.size() - 1;
            if (cut > 0 && base.at(cut) == QLatin1Char('_') && standsFor(base.mid(cut + 1), value)) {
                base.truncate(cut);
                stripped = true;
            }
        }
    }
    return base;
}

namespace {

// The log as `reader` reads it; `fileName` names it in messages.
Read readFrom(logreader::Reader& reader, const QString& fileName)
{
    Read read;
    read.log.fileName = fileName;
    // This already moves the reader to the first line of data. The result is kept for the loop
    // below, which starts on that line instead of calling next() again and losing it.
    const bool any = reader.next();
    const QStringList& columns = reader.columns();
    if (!reader.ok()) {
        // A file whose first line is not even read (a list file with its
        // semicolons and quotes, a picture) is named for what it is not.
        read.error = notALog(fileName, columns.isEmpty() && reader.error() != QLatin1String("the file is empty")
                                           ? QStringLiteral("its first line does not name a run log's columns")
                                           : reader.error());
        return read;
    }
    const QString repeated = logreader::repeatedColumn(columns);
    if (!repeated.isEmpty()) {
        read.error = notALog(fileName, QStringLiteral("it has two columns named \"%1\"").arg(repeated));
        return read;
    }
    // A header of none of a log's columns (a table of other figures, bytes
    // that are not text) is no run log's header at all.
    if (std::none_of(neededColumns().cbegin(), neededColumns().cend(),
                     [&columns](const QString& name) { return columns.contains(name); })) {
        read.error = notALog(fileName, QStringLiteral("it has no run-log header"));
        return read;
    }
    for (const QString& name : neededColumns())
        if (!columns.contains(name)) {
            read.error = notALog(fileName, QStringLiteral("it has no column \"%1\"").arg(name));
            return read;
        }
    // A column the header lacks gives -1. The four needed ones are known to be there by now and
    // are read directly; the optional ones go through `cell` below, which turns -1 into an empty
    // text, or are tested first.
    const auto column = [&columns](const char* name) { return int(columns.indexOf(QLatin1String(name))); };
    const int record = column("record");
    const int shown = column("shown");
    const int response = column("response");
    const int ms = column("reaction_ms");
    const int label = column("label");
    const int position = column("position");
    const int start = column("run_start");
    const int participant = column("participant");
    const int list = column("list");
    const int host = column("host");
    const int logFile = column("log_file");
    const int correct = column("correct");

    // Labels repeat from line to line: each is held once.
    QHash<QString, QString> held;
    const auto hold = [&held](const QString& text) {
        const auto found = held.constFind(text);
        return found != held.cend() ? *found : *held.insert(text, text);
    };
    // Each line's run: the cells that decide it, as they stand, lead to the
    // run, so the list's name is worked out once for each.
    const QChar apart(0x1f);
    QHash<QString, int> runOfCells;
    // Different cells may still mean one run: the identity is start, host and list, without the
    // participant. Lines that differ only in the participant therefore share a run, which keeps
    // the code of its first line.
    QHash<QString, int> runOfIdentity;
    QList<Run>& runs = read.log.runs;
    // Empty at first, while `now` has five entries, so the first line can't match and `lastRun` is
    // not used before it is set.
    QStringList lastCells;
    int lastRun = 0;
    for (bool more = any; more; more = reader.next()) {
        const int line = reader.line();
        const auto cell = [&reader](int c) { return c >= 0 ? reader.cell(c) : QString(); };
        Visit visit;
        // Without a usable `position` cell, the line's place among the visits read so far, counted
        // from 1.
        visit.position = int(read.log.visits.size()) + 1;
        // A cell that is not a whole number leaves the line's order in place. Others are held
        // within an int's range before the cast: -3 becomes 0, and 5000000000 becomes 2147483647
        // instead of wrapping round.
        if (position >= 0)
            if (const auto p = wholeNumber(reader.cell(position)))
                visit.position = int(std::clamp<qint64>(*p, 0, std::numeric_limits<int>::max()));
        // Lines of one run follow one another: most are the last line's run.
        QStringList now = {cell(start), cell(host), cell(list), cell(logFile), cell(participant)};
        if (now == lastCells) {
            visit.run = lastRun;
        } else {
            // Joined with a control character between the cells, since plain joining would make
            // "ab" and "c" the same key as "a" and "bc".
            const QString cells = now.join(apart);
            auto known = runOfCells.constFind(cells);
            if (known == runOfCells.cend()) {
                Run run;
                run.start = cell(start);
                run.host = cell(host);
                run.participant = cell(participant);
                // The `list` column wins. Without it the name comes from the line's `log_file`
                // cell, as each run of a merged table may come from another log, and only without
                // that from the name of the file being read.
                run.list = list >= 0 ? cell(list)
                                     : listFromFileName(logFile >= 0 ? cell(logFile) : fileName, {run.participant, run.host});
                const QString identity = run.start + apart + run.host + apart + run.list;
                auto same = runOfIdentity.constFind(identity);
                if (same == runOfIdentity.cend()) {
                    same = runOfIdentity.insert(identity, int(runs.size()));
                    runs << run;
                }
                known = runOfCells.insert(cells, *same);
            }
            visit.run = lastRun = *known;
            lastCells = std::move(now);
        }
        visit.record = reader.cell(record);
        visit.label = hold(cell(label));
        const QString shownCell = reader.cell(shown);
        // This cell decides whether the line counts as shown at all, so an unknown word refuses
        // the whole file rather than being guessed at.
        if (shownCell != QLatin1String("yes") && shownCell != QLatin1String("no")) {
            read.error = notALog(fileName, QStringLiteral("line %1 has \"%2\" in the column \"shown\"").arg(line).arg(shownCell));
            return read;
        }
        visit.shown = shownCell == QLatin1String("yes");
        const QString responseCell = reader.cell(response);
        // Any other word leaves both flags false and is no error; such a visit has no timed press
        // and no timeout to count.
        visit.press = responseCell == QLatin1String("press");
        visit.timeout = responseCell == QLatin1String("timeout");
        // Anything but yes or no (a hand's edit) judges nothing: the column
        // is not one a log needs.
        if (const QString judged = cell(correct); judged == QLatin1String("yes") || judged == QLatin1String("no"))
            visit.correct = judged == QLatin1String("yes");
        const QString msCell = reader.cell(ms);
        // An empty cell is allowed and leaves `ms` without a value. One that is filled must be a
        // whole number from 0 to the limit: "0" passes, while "-5" and "12.5" refuse the file.
        if (!msCell.isEmpty()) {
            visit.ms = wholeNumber(msCell);
            if (!visit.ms || *visit.ms < 0 || *visit.ms > kMaxReactionMs) {
                read.error = notALog(fileName, QStringLiteral("line %1 has \"%2\" in the column \"reaction_ms\"").arg(line).arg(msCell));
                return read;
            }
        }
        read.log.visits << visit;
    }
    // The loop ends in the same way at the end of the log and at a failure, so the reader is asked
    // again before the visits are accepted.
    if (!reader.ok()) {
        read.error = notALog(fileName, reader.error());
        return read;
    }
    // The list grew line by line; this gives back the spare room.
    read.log.visits.squeeze();
    read.log.skipped = reader.skipped();

    // A header without any lines is still a run log, with no error: only the file's name is left
    // to tell the list, and there is no participant or computer name to strip from it.
    if (runs.isEmpty()) {
        read.log.list = listFromFileName(fileName);
        return read;
    }
    read.log.participant = runs.first().participant;
    read.log.start = runs.first().start;
    read.log.list = runs.first().list;
    return read;
}

} // namespace

Read parseLog(const QByteArray& bytes, const QString& fileName)
{
    logreader::Reader reader(bytes);
    return readFrom(reader, fileName);
}

Read readLog(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const std::unique_ptr<QFile> file = textfile::openRegularFile(path);
    Read read;
    if (file) {
        logreader::Reader reader(*file, logreader::isUtf8(*file));
        read = readFrom(reader, name);
        // Asked after the reading, whatever readFrom made of it, so that a disk failure midway
        // doesn't pass for a short or damaged log.
        if (file->error() == QFileDevice::NoError)
            return read;
    }
    // Drops whatever was read before the failure, so no partial visits go out with the error.
    read = Read();
    read.log.fileName = name;
    read.error = QStringLiteral("Error opening results file %1!").arg(name);
    return read;
}

namespace {

// Times under the threshold in times sorted ascending.
int countUnder(const QList<qint64>& sorted, int thresholdMs)
{
    // Needs ascending order. lower_bound finds the first time not below the threshold, so a time
    // equal to it is not counted: 80, 100 and 120 under 100 give 1.
    return int(std::lower_bound(sorted.begin(), sorted.end(), qint64(thresholdMs)) - sorted.begin());
}

} // namespace

Stats stats(const QString& label, const QList<qint64>& times, int thresholdMs)
{
    Stats s;
    s.label = label;
    s.n = int(times.size());
    // No times: n and the anticipations stay 0, and the other figures stay empty rather than 0.
    if (times.isEmpty())
        return s;
    QList<qint64> copy;
    // summarize() hands over sorted lists, which are used as they are; only an unsorted list costs
    // a copy.
    if (!std::is_sorted(times.cbegin(), times.cend())) {
        copy = times;
        std::sort(copy.begin(), copy.end());
    }
    // `times` is not empty here, so an empty `copy` can only mean that it was sorted already.
    const QList<qint64>& sorted = copy.isEmpty() ? times : copy;
    s.min = sorted.first();
    s.max = sorted.last();
    const double n = double(sorted.size());
    const double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / n;
    s.mean = mean;
    const qsizetype mid = sorted.size() / 2;
    // With 100, 200, 400 and 500, `mid` is 2 and the median is (200 + 400) / 2 = 300; with 100,
    // 200 and 400, `mid` is 1 and it is 200.
    s.median = sorted.size() % 2 ? double(sorted[mid]) : (double(sorted[mid - 1]) + double(sorted[mid])) / 2.0;
    if (sorted.size() > 1) {
        // For 100, 200 and 300 the squares add up to 20000; divided by 2 that is 10000, so the SD
        // is 100. A single time would divide by zero, hence the test above.
        double squares = 0;
        for (const qint64 t : sorted)
            squares += (double(t) - mean) * (double(t) - mean);
        s.sd = std::sqrt(squares / (n - 1));
    }
    s.anticipations = countUnder(sorted, thresholdMs);
    return s;
}

QStringList Log::lists() const
{
    QStringList found;
    for (const Run& run : runs)
        if (!found.contains(run.list))
            found << run.list;
    return found;
}

QStringList Log::participants() const
{
    QStringList found;
    for (const Run& run : runs)
        if (!found.contains(run.participant))
            found << run.participant;
    return found;
}

Results summarize(const Log& log, int thresholdMs, const std::optional<QString>& participant)
{
    Results results;
    results.thresholdMs = thresholdMs;
    QList<bool> counted(log.runs.size(), true);
    if (participant)
        for (qsizetype r = 0; r < log.runs.size(); ++r)
            counted[r] = log.runs[r].participant == *participant;
    // The last line of each record in each run.
    QHash<QPair<int, QString>, qsizetype> last;
    // Goes in the file's order, and insert() replaces an earlier value: if visits 2 and 8 hold the
    // same record of one run, 8 remains.
    for (qsizetype i = 0; i < log.visits.size(); ++i) {
        const Visit& v = log.visits[i];
        if (counted.value(v.run, true))
            last.insert({v.run, v.record}, i);
    }
    QList<qsizetype> kept;
    kept.reserve(last.size());
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        kept << it.value();
    last.clear();
    // A hash gives its entries in no fixed order, so they are sorted by run and then position. The
    // visit's index settles equal positions by the file's order, which keeps the result the same
    // each time.
    std::sort(kept.begin(), kept.end(), [&](qsizetype a, qsizetype b) {
        const Visit& va = log.visits[a];
        const Visit& vb = log.visits[b];
        return std::tie(va.run, va.position, a) < std::tie(vb.run, vb.position, b);
    });

    // `labels`, `times` and `judged` grow together, one entry for each new label, and this hash
    // gives the index they share. An entry added to one alone would put times under the wrong
    // label.
    QHash<QString, qsizetype> labelIndex;
    QList<QString> labels;
    QList<QList<qint64>>& times = results.sortedTimes;
    QList<qint64>& all = results.allSorted;
    QList<Stats> judged; // each label's judged responses and timeouts
    results.points.reserve(kept.size());
    for (const qsizetype i : std::as_const(kept)) {
        const Visit& v = log.visits[i];
        Point p;
        p.position = v.position;
        p.record = v.record;
        p.label = v.label;
        p.shown = v.shown;
        p.run = v.run;
        if (v.shown) {
            ++results.shown;
            // Both are needed: a time on a line not left by a press stays out of the statistics
            // and, as `p.ms` is set only below, out of the plot's point.
            const bool timed = v.press && v.ms;
            if (timed || v.timeout || v.correct) {
                auto found = labelIndex.constFind(v.label);
                if (found == labelIndex.cend()) {
                    found = labelIndex.insert(v.label, labels.size());
                    labels << v.label;
                    times.emplace_back();
                    judged.emplace_back();
                }
                Stats& counts = judged[*found];
                counts.timeouts += v.timeout;
                if (v.correct)
                    ++(*v.correct ? counts.correct : counts.incorrect);
                if (timed) {
                    p.ms = v.ms;
                    times[*found] << *v.ms;
                    all << *v.ms;
                }
            }
        } else {
            ++results.notShown;
        }
        // Every kept visit gives a point, also one not shown or not answered; those have no time.
        results.points << p;
    }
    results.labels.reserve(labels.size());
    Stats total;
    for (qsizetype l = 0; l < labels.size(); ++l) {
        // Sorted before the call, so stats() makes no copy, and left sorted in the results, as
        // setThreshold() relies on.
        std::sort(times[l].begin(), times[l].end());
        Stats s = stats(labels[l], times[l], thresholdMs);
        // stats() knows only times, so the counts gathered in `judged` are added to its result
        // here.
        s.correct = judged[l].correct;
        s.incorrect = judged[l].incorrect;
        s.timeouts = judged[l].timeouts;
        total.correct += s.correct;
        total.incorrect += s.incorrect;
        total.timeouts += s.timeouts;
        results.labels << s;
    }
    std::sort(all.begin(), all.end());
    // Worked out from all the times together, not from the labels' figures: a mean of means would
    // weigh a label with two times like one with fifty.
    results.all = stats(QStringLiteral("(all)"), all, thresholdMs);
    results.all.correct = total.correct;
    results.all.incorrect = total.incorrect;
    results.all.timeouts = total.timeouts;
    results.anticipations = results.all.anticipations;
    return results;
}

// Relies on `labels` and `sortedTimes` having the same order and length, as summarize() leaves
// them. The points need no change, since Results::anticipation() compares with `thresholdMs` when
// asked.
void setThreshold(Results& results, int thresholdMs)
{
    results.thresholdMs = thresholdMs;
    for (qsizetype l = 0; l < results.labels.size(); ++l)
        results.labels[l].anticipations = countUnder(results.sortedTimes[l], thresholdMs);
    results.all.anticipations = countUnder(results.allSorted, thresholdMs);
    results.anticipations = results.all.anticipations;
}

QByteArray statsCsv(const Results& results)
{
    QString text = QStringLiteral("label,n,mean_ms,median_ms,sd_ms,min_ms,max_ms,anticipations,threshold_ms,"
                                  "correct,incorrect,accuracy,timeouts\r\n");
    QList<Stats> rows = results.labels;
    // Added to a copy, so the results keep the total apart from the labels.
    rows << results.all;
    for (const Stats& s : rows) {
        // The order must follow the header above. The label is the only free text, hence
        // runlog::cell; QString::number ignores the system's locale, so no decimal comma can split
        // a column. An accuracy of 2 out of 3 is written 0.667.
        const QStringList cells = {runlog::cell(s.label), QString::number(s.n), numberCell(s.mean),
                                   numberCell(s.median), numberCell(s.sd), numberCell(s.min), numberCell(s.max),
                                   QString::number(s.anticipations), QString::number(results.thresholdMs),
                                   QString::number(s.correct), QString::number(s.incorrect), numberCell(s.accuracy()),
                                   QString::number(s.timeouts)};
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QString shownNumber(const std::optional<double>& value)
{
    return value ? QString::number(*value, 'f', 1) : QString();
}

QString shownPercent(const std::optional<double>& fraction)
{
    // 2 out of 3 becomes "66.7%", while the CSV keeps the fraction.
    return fraction ? QString::number(*fraction * 100.0, 'f', 1) + QLatin1Char('%') : QString();
}

} // namespace runresults
