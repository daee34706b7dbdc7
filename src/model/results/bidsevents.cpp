// Run logs as BIDS events files: each shown picture one event, its columns described in the sidecar.
#include "results/bidsevents.h"

#include "common/atomicfile.h"
#include "common/textfile.h"
#include "results/logreader.h"
#include "results/mergelogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <optional>

namespace bidsevents {
namespace {

// Written for an empty cell and for a value that can't be worked out; the sidecar also uses it as
// the level name of an empty label, so that key agrees with the cell.
const QString kNa = QStringLiteral("n/a");

// The largest log read whole; a run log of a million visits is far below it.
constexpr qint64 kMaxLogBytes = qint64(1) << 31;

// Gives no value unless the whole trimmed text is a decimal integer within qint64: " 42 " gives
// 42, while "", "n/a" and "12.5" give none. Callers treat no value as an absent cell, not as zero.
std::optional<qint64> integer(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> decimal(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Microseconds as seconds with all six digits, worked out in integers so
// that nothing is lost to rounding.
QString seconds(qint64 us)
{
    const bool negative = us < 0;
    // The smallest qint64 has no positive counterpart, so negating it directly would overflow.
    // Adding 1 first keeps the negation in range, and the 1 is put back once the value is
    // unsigned: -1 becomes -(0) + 1 = 1.
    const quint64 magnitude = negative ? quint64(-(us + 1)) + 1 : quint64(us);
    // The remainder is padded to six digits, or 1000050 would read as 1.50 instead of 1.000050.
    // The sign is put in front separately because whole seconds of 0 can't carry it: -1 gives
    // "-0.000001".
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 1000000) + QLatin1Char('.')
           + QStringLiteral("%1").arg(magnitude % 1000000, 6, 10, QLatin1Char('0'));
}

// A cell as the file holds it: no tab or line end inside, `n/a` for empty.
QString tsvCell(QString text)
{
    // Only a truly empty cell becomes n/a; one holding just spaces stays as it is.
    if (text.isEmpty())
        return kNa;
    // Each such character is replaced one for one, so a CR LF pair leaves two spaces. A tab or
    // line end let through would shift the later columns or split the row.
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

// Compares paths as text after cleaning them, without looking at the disk, so symbolic links are
// not followed. The comparison is case-sensitive. With no folder, the log's path is returned
// without cleaning.
QString stimFile(const QString& file, const QString& stimuliFolder)
{
    if (file.isEmpty() || stimuliFolder.isEmpty())
        return file;
    // A relative stimuli folder is taken from the current directory, so the result depends on it.
    const QString folder = QDir::cleanPath(QDir(stimuliFolder).absolutePath());
    const QString path = QDir::cleanPath(file);
    // The closing slash makes the match end at a folder boundary: with /data/stim, the file
    // /data/stim/a.png gives a.png, but /data/stim2/a.png keeps its full path. The root folder
    // already ends in a slash and must not get a second one.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

// The columns that follow the five BIDS names, copied from the log as they
// stand (each described in the sidecar).
const QStringList& copiedColumns()
{
    // This order is the file's column order, since both the header and the rows are built from
    // this list. A name added here also needs an entry in sidecar(), or the column goes
    // undescribed.
    static const QStringList names = {
        QStringLiteral("record"),
        QStringLiteral("position"),
        QStringLiteral("onset_mode"),
        QStringLiteral("correct"),
        QStringLiteral("response"),
        QStringLiteral("response_key"),
        QStringLiteral("gap_ms"),
        QStringLiteral("early_presses"),
        QStringLiteral("frames_missed"),
        QStringLiteral("marker_us"),
        QStringLiteral("onset_us"),
        QStringLiteral("offset_us"),
        QStringLiteral("frame"),
        QStringLiteral("refresh_ms"),
        QStringLiteral("vsync"),
        QStringLiteral("buffer_hit"),
        QStringLiteral("reaction_ms"),
        QStringLiteral("participant"),
        QStringLiteral("run_start"),
    };
    return names;
}

// Builds one column's description. Units and Levels are left out altogether when empty, so the
// sidecar has no blank entries.
QJsonObject column(const QString& description, const QString& units = {}, const QJsonObject& levels = {})
{
    QJsonObject o{{QStringLiteral("Description"), description}};
    if (!units.isEmpty())
        o.insert(QStringLiteral("Units"), units);
    if (!levels.isEmpty())
        o.insert(QStringLiteral("Levels"), levels);
    return o;
}

QJsonObject yesNo(const QString& yes, const QString& no)
{
    return {{QStringLiteral("yes"), yes}, {QStringLiteral("no"), no}};
}

// Describes the columns by the same names that columns() returns; the two must be changed
// together. The labels are those make() collected from shown pictures, so a label seen only on
// left-out visits gets no level.
QByteArray sidecar(const QStringList& labels, const QString& stimuliFolder)
{
    QJsonObject labelLevels;
    // An empty label is listed under n/a because that is what tsvCell() writes for it.
    for (const QString& label : labels)
        labelLevels.insert(label.isEmpty() ? kNa : label, QStringLiteral("A picture labelled \"%1\" in the list").arg(label));
    // The folder is made absolute and cleaned the same way as in stimFile(), so the text names the
    // very prefix that was cut from the paths.
    const QString stimDescription =
        stimuliFolder.isEmpty()
            ? QStringLiteral("The picture shown, as the absolute path the run resolved it to.")
            : QStringLiteral("The picture shown, relative to the stimuli folder %1; a picture outside it keeps its absolute path.")
                  .arg(QDir::cleanPath(QDir(stimuliFolder).absolutePath()));
    // QJsonObject keeps its keys sorted, so the order of these entries doesn't carry over to the
    // written sidecar.
    const QJsonObject json{
        {QStringLiteral("onset"),
         column(QStringLiteral("The picture's onset: the first frame that showed it, in seconds since the run started "
                               "(run_start), on the run's steady clock (onset_us)."),
                QStringLiteral("s"))},
        {QStringLiteral("duration"),
         column(QStringLiteral("How long the picture was on screen: until its duration ran out (offset_us) where the run "
                               "took it away; otherwise until what followed it appeared (the next picture's gap, or the "
                               "next picture). n/a for the last picture of a run."),
                QStringLiteral("s"))},
        {QStringLiteral("trial_type"), column(QStringLiteral("The record's label (column 1 of the list)."), {}, labelLevels)},
        {QStringLiteral("response_time"),
         column(QStringLiteral("The subject's reaction time, from the onset to the response (reaction_ms). n/a where the "
                               "subject did not respond: no response, a timeout, or the run ended, closed or restarted "
                               "at this picture."),
                QStringLiteral("s"))},
        {QStringLiteral("stim_file"), column(stimDescription)},
        {QStringLiteral("run"),
         column(QStringLiteral("The run the event belongs to: 1, 2, ... in the order of the runs' first lines in the log "
                               "(a table of several runs, as Merge Results writes, has more than one)."))},
        {QStringLiteral("record"), column(QStringLiteral("The record's number in the list (column 0)."))},
        {QStringLiteral("position"), column(QStringLiteral("Where the record came in the run's order: 1, 2, ..."))},
        {QStringLiteral("onset_mode"),
         column(QStringLiteral("How the onset was taken."), {},
                {{QStringLiteral("present"), QStringLiteral("The X server's Present extension reported the frame")},
                 {QStringLiteral("wayland"), QStringLiteral("The Wayland compositor reported the frame")},
                 {QStringLiteral("paint"), QStringLiteral("Taken when the picture was painted and flushed")}})},
        {QStringLiteral("correct"),
         column(QStringLiteral("Whether the response was the one the protocol names correct for the label; n/a where it "
                               "names none or nothing was responded."),
                {}, yesNo(QStringLiteral("The correct response"), QStringLiteral("Another response")))},
        {QStringLiteral("response"),
         column(QStringLiteral("How the picture's visit ended."), {},
                {{QStringLiteral("press"), QStringLiteral("The subject responded")},
                 {QStringLiteral("timeout"), QStringLiteral("The response window passed without a response")},
                 {QStringLiteral("end"), QStringLiteral("The operator ended the run")},
                 {QStringLiteral("close"), QStringLiteral("The run's window was closed")},
                 {QStringLiteral("restart"), QStringLiteral("The operator restarted the run")},
                 {QStringLiteral("none"), QStringLiteral("Nothing to respond to")}})},
        {QStringLiteral("response_key"),
         column(QStringLiteral("What the response was: a mouse button (left, right, middle), a key's name, or touch."))},
        {QStringLiteral("gap_ms"),
         column(QStringLiteral("The gap before the picture as measured, from the frame that ended the previous picture to "
                               "this onset; n/a without a gap."),
                QStringLiteral("ms"))},
        {QStringLiteral("early_presses"), column(QStringLiteral("Responses made during the gap before the picture, never timed."))},
        {QStringLiteral("frames_missed"), column(QStringLiteral("Display frames missed before the onset frame."))},
        {QStringLiteral("marker_us"),
         column(QStringLiteral("When the onset's marker code was written to the marker port, in microseconds since the "
                               "run started (the base of onset_us); n/a without markers."),
                QStringLiteral("us"))},
        {QStringLiteral("onset_us"), column(QStringLiteral("The onset in microseconds since the run started."), QStringLiteral("us"))},
        {QStringLiteral("offset_us"),
         column(QStringLiteral("When the picture left the screen because its duration passed, in microseconds since the "
                               "run started; n/a where it stayed until the response."),
                QStringLiteral("us"))},
        {QStringLiteral("frame"), column(QStringLiteral("The display's number of the onset frame, where it reports one."))},
        {QStringLiteral("refresh_ms"), column(QStringLiteral("The display's refresh period at the onset."), QStringLiteral("ms"))},
        {QStringLiteral("vsync"),
         column(QStringLiteral("Whether the onset frame was synchronised to the display's refresh."), {},
                {{QStringLiteral("yes"), QStringLiteral("Synchronised")},
                 {QStringLiteral("no"), QStringLiteral("Not synchronised")},
                 {QStringLiteral("unknown"), QStringLiteral("The display does not say")}})},
        {QStringLiteral("buffer_hit"),
         column(QStringLiteral("Whether the picture came from the image buffer."), {},
                yesNo(QStringLiteral("From the buffer"), QStringLiteral("Decoded for this record")))},
        {QStringLiteral("reaction_ms"),
         column(QStringLiteral("The time written into the record, in whole milliseconds, for any ending (response_time "
                               "holds the subject's responses only)."),
                QStringLiteral("ms"))},
        {QStringLiteral("participant"), column(QStringLiteral("The participant code given for the run."))},
        {QStringLiteral("run_start"), column(QStringLiteral("The run's start, ISO 8601 with its offset from UTC."))},
    };
    return QJsonDocument(json).toJson(QJsonDocument::Indented);
}

// A shown picture, reduced to what sorting and timing need. The run counts from 0 here and is
// written with 1 added; row is the index back into the log's table, through which the other cells
// are still found after sorting.
struct Event {
    int run = 0;
    qint64 onsetUs = 0;
    int line = 0;
    qsizetype row = 0;
};

} // namespace

// The fixed names must stay in the order in which make() fills its cells, as nothing but position
// ties a value to its header.
QStringList columns()
{
    return QStringList{QStringLiteral("onset"), QStringLiteral("duration"), QStringLiteral("trial_type"),
                       QStringLiteral("response_time"), QStringLiteral("stim_file"), QStringLiteral("run")}
           + copiedColumns();
}

QString baseName(const QString& logPath)
{
    // Only the last extension goes: "demo.v2.csv" gives "demo.v2".
    QString base = QFileInfo(logPath).completeBaseName();
    const QLatin1String events("_events");
    // The size test keeps a log named just "_events.csv" from ending up with an empty base; its
    // base stays "_events".
    if (base.endsWith(events) && base.size() > events.size())
        base.chop(events.size());
    return base;
}

// Checks the table's columns, numbers the runs and gathers shown rows, sorts them, then writes the
// rows, since a duration may need the next event's onset. On an error it returns early with only
// the error set; nothing is written to disk here.
Events make(const QByteArray& bytes, const QString& stimuliFolder)
{
    Events out;
    const logreader::Parsed parsed = logreader::parse(bytes);
    if (!parsed.ok()) {
        out.error = QStringLiteral("is not a run log: %1").arg(parsed.error);
        return out;
    }
    const logreader::Table& table = parsed.table;
    // Cells are found by column name from here on, so a repeated name would leave open which
    // column is meant.
    const QString repeated = logreader::repeatedColumn(table.columns);
    if (!repeated.isEmpty()) {
        out.error = QStringLiteral("is not a run log: it has two columns named \"%1\"").arg(repeated);
        return out;
    }
    // Logs written before onset_us was added have onset_ms alone.
    const bool micro = table.column(QStringLiteral("onset_us")) >= 0;
    // Whichever column is picked, onsets are held in microseconds from the gathering loop on, so
    // the sorting and durations needn't know which kind of log it was.
    const QString onsetColumn = micro ? QStringLiteral("onset_us") : QStringLiteral("onset_ms");
    for (const QString& key : mergelogs::keyColumns())
        if (table.column(key) < 0) {
            out.error = QStringLiteral("is not a run log: it has no column \"%1\"").arg(key);
            return out;
        }
    if (table.column(onsetColumn) < 0) {
        out.error = QStringLiteral("is not a run log: it has no column \"onset_us\"");
        return out;
    }
    // A column the log lacks (index below 0) and a row too short to reach it both read as an empty
    // string. That lets optional columns go unchecked and end up as n/a.
    const auto at = [&table](qsizetype row, int column) {
        return column < 0 ? QString() : table.rows[row].value(column);
    };
    const int source = table.column(mergelogs::sourceColumn());
    const int start = table.column(QStringLiteral("run_start"));
    const int host = table.column(QStringLiteral("host"));
    const int shown = table.column(QStringLiteral("shown"));
    const int onset = table.column(onsetColumn);
    const int offsetUs = table.column(QStringLiteral("offset_us"));
    const int gapMs = table.column(QStringLiteral("gap_ms"));
    const int label = table.column(QStringLiteral("label"));
    const int file = table.column(QStringLiteral("file"));
    const int response = table.column(QStringLiteral("response"));
    const int reactionMs = table.column(QStringLiteral("reaction_ms"));

    // A run is its log (in a merged table), its start and its computer.
    QHash<QString, int> runs;
    std::vector<Event> events;
    QStringList labels;
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        // The line ends keep the parts apart; joined directly, "a" with "bc" and "ab" with "c"
        // would count as the same run.
        const QString key = at(r, source) + QLatin1Char('\n') + at(r, start) + QLatin1Char('\n') + at(r, host);
        const auto found = runs.constFind(key);
        // The map's size before the insertion is the next free number, so runs get 0, 1, 2 in
        // order of first appearance. This happens before rows are left out, so a run without any
        // shown picture still takes a number and is counted in runs.
        const int run = found != runs.cend() ? *found : int(runs.size());
        if (found == runs.cend())
            runs.insert(key, run);
        std::optional<qint64> onsetUs = integer(at(r, onset));
        // Older logs hold whole milliseconds: 1234 becomes 1234000.
        if (onsetUs && !micro)
            *onsetUs *= 1000;
        // A row marked as shown whose onset is missing or unreadable is left out and counted too,
        // as it can't be placed in time.
        if (at(r, shown) != QLatin1String("yes") || !onsetUs) {
            ++out.leftOut;
            continue;
        }
        events.push_back({run, *onsetUs, table.lines.value(r), r});
        // Labels are kept once each, in the order they first appear, for the sidecar's levels.
        if (!labels.contains(at(r, label)))
            labels << at(r, label);
    }
    // The durations below take the following element as the next picture, so this order is needed
    // before they are worked out. The stable sort keeps rows with the same run and onset in the
    // log's order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.run != b.run ? a.run < b.run : a.onsetUs < b.onsetUs;
    });

    QString text = columns().join(QLatin1Char('\t')) + QLatin1Char('\n');
    // The column indices are looked up once, in the header's order. A missing column stays in the
    // list as a negative index, so its place in each row is filled with n/a and later columns
    // don't shift.
    QList<int> copied;
    for (const QString& name : copiedColumns())
        copied << table.column(name);
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        // Until the run took the picture away, else until what followed it
        // appeared: the next picture's gap where it had one, or the picture.
        std::optional<qint64> endUs = integer(at(e.row, offsetUs));
        // The run check stops a run's last picture from being timed against the first onset of
        // another run, which has its own clock start. Without an offset, that last picture has no
        // end and its duration becomes n/a.
        if (!endUs && i + 1 < events.size() && events[i + 1].run == e.run) {
            const Event& next = events[i + 1];
            const std::optional<double> gap = decimal(at(next.row, gapMs));
            // Going back from the next onset by its gap gives the moment this picture left: an
            // onset of 5000000 and a gap of 500.5 ms give 5000000 - 500500 = 4499500. Rounding,
            // not truncating, keeps a binary fraction just below the whole microsecond from losing
            // one. Without a readable gap, the end is the next onset itself.
            endUs = next.onsetUs - (gap ? qint64(std::llround(*gap * 1000.0)) : 0);
        }
        // reaction_ms can hold a time for other endings too, such as a timeout, and those must not
        // pass as the subject's response time.
        const bool pressed = at(e.row, response) == QLatin1String("press");
        const std::optional<qint64> ms = pressed ? integer(at(e.row, reactionMs)) : std::nullopt;
        // The order follows columns(). An end before the onset gives n/a instead of a negative
        // duration. An onset of 2000000 with an end of 3500000 gives "1.500000", and a press at
        // 412 ms gives "0.412000".
        QStringList cells{
            seconds(e.onsetUs),
            endUs && *endUs >= e.onsetUs ? seconds(*endUs - e.onsetUs) : kNa,
            tsvCell(at(e.row, label)),
            ms ? seconds(*ms * 1000) : kNa,
            tsvCell(stimFile(at(e.row, file), stimuliFolder)),
            QString::number(e.run + 1),
        };
        // These go through tsvCell() like the label and the path, because free text in the log
        // could hold a tab or a line end.
        for (const int c : copied)
            cells << tsvCell(at(e.row, c));
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    out.tsv = text.toUtf8();
    out.json = sidecar(labels, stimuliFolder);
    out.events = int(events.size());
    out.runs = int(runs.size());
    return out;
}

// Works in two passes: the first reads and converts all logs in memory, the second writes. An
// unusable log or a name clash is thus found before the output folder is touched.
Exported exportLogs(const QStringList& logPaths, const QString& outputFolder, const QString& stimuliFolder)
{
    Exported out;
    // Returns a copy of the result as it stands. After a failed write, its written list still
    // names the files finished before it, which stay on disk.
    const auto failed = [&out](const QString& error) {
        out.error = error;
        out.text = error;
        return out;
    };
    struct Made {
        QString base;
        Events events;
    };
    QList<Made> made;
    QHash<QString, QString> bases; // base -> the log that takes it
    for (const QString& path : logPaths) {
        const QString shown = QDir::toNativeSeparators(path);
        const std::optional<QByteArray> bytes = textfile::readRegularFile(path, kMaxLogBytes);
        if (!bytes)
            return failed(QStringLiteral("Error reading %1!").arg(shown));
        Events events = make(*bytes, stimuliFolder);
        // The error from make() starts with "is not a run log", so it reads as a sentence after
        // the file's name.
        if (!events.ok())
            return failed(QStringLiteral("Error exporting BIDS events: %1 %2!").arg(shown, events.error));
        const QString base = baseName(path);
        if (bases.contains(base))
            return failed(QStringLiteral("Error exporting BIDS events: %1 and %2 would both be written as %3_events.tsv!")
                              .arg(QDir::toNativeSeparators(bases.value(base)), shown, base));
        bases.insert(base, path);
        made.append({base, std::move(events)});
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(outputFolder))
        return failed(QStringLiteral("Error saving BIDS events to %1!").arg(QDir::toNativeSeparators(outputFolder)));
    const QDir folder(outputFolder);
    for (const Made& m : made) {
        // The table goes before its sidecar, so the first entry in written is a .tsv, which the
        // message for a single log relies on. Each file is written whole, but the pair is not one
        // unit: if the sidecar fails, the new table remains.
        for (const auto& [suffix, bytes] : {std::pair{QStringLiteral("_events.tsv"), m.events.tsv},
                                            std::pair{QStringLiteral("_events.json"), m.events.json}}) {
            const QString target = folder.filePath(m.base + suffix);
            if (!atomicfile::write(target, bytes))
                return failed(QStringLiteral("Error saving BIDS events to %1!").arg(QDir::toNativeSeparators(target)));
            out.written << target;
        }
        out.events += m.events.events;
        out.leftOut += m.events.leftOut;
    }
    out.logs = int(made.size());
    const QString events = QStringLiteral("%1 %2").arg(out.events).arg(out.events == 1 ? QStringLiteral("event") : QStringLiteral("events"));
    // Both first() calls need a non-empty list, which exactly one finished log guarantees; an
    // empty list of logs takes the other branch. The three texts go into one arg() call so that a
    // file name containing "%3" isn't taken for a placeholder.
    out.text = out.logs == 1
                   ? QStringLiteral("%1 of %2 written to %3.")
                         .arg(events, QFileInfo(logPaths.first()).fileName(), QDir::toNativeSeparators(out.written.first()))
                   : QStringLiteral("%1 of %2 run logs written to %3.")
                         .arg(events)
                         .arg(out.logs)
                         .arg(QDir::toNativeSeparators(folder.absolutePath()));
    // The count covers all logs together and is added to either form of the message, with "1
    // visit" as the singular.
    if (out.leftOut > 0)
        out.text += QStringLiteral(" %1 not shown left out.")
                        .arg(out.leftOut == 1 ? QStringLiteral("1 visit") : QStringLiteral("%1 visits").arg(out.leftOut));
    return out;
}

} // namespace bidsevents
