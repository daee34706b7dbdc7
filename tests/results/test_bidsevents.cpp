// Tests of the BIDS events export: the rules of each column, several runs, the sidecar, files written and read back.
#include "support/python.h"
#include "support/testmain.h"
#include "results/bidsevents.h"
#include "results/mergelogs.h"
#include "testrun/runlog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using runevents::Response;
using runevents::Visit;

namespace {

// Builds a visit that was shown but has no response set. The record must be a number as text,
// because the position is taken from it, and the millisecond onset is the microsecond one divided
// as integers, so 1'250'000 gives 1250.
Visit shownVisit(const QString& record, const QString& label, const QString& file, qint64 onsetUs)
{
    Visit v;
    v.record = record;
    v.label = label;
    v.file = file;
    v.shown = true;
    v.onsetUs = onsetUs;
    v.onsetMs = onsetUs / 1000;
    v.onset = presentation::Onset{};
    v.position = record.toInt();
    return v;
}

// Works on its own copy and reads the visit's onsetMs, so the visit has to come from shownVisit()
// or have an onset already. With an onset of 1000 ms and ms = 412, responseMs becomes 1412.
Visit pressed(Visit v, qint64 ms)
{
    v.response = Response::Press;
    // The milliseconds are padded to three digits, so 95 reads "0.095" and 412 reads "0.412". This
    // holds for times below one second only.
    v.reactionText = QStringLiteral("0.%1").arg(ms, 3, 10, QLatin1Char('0'));
    v.responseMs = *v.onsetMs + ms;
    v.responseKey = QStringLiteral("left");
    return v;
}

// The lines keep the order of the list, which lets a test write them out of onset order. One start
// text goes into each line, and that is what makes them a single run.
QByteArray logOf(const QString& start, const QList<Visit>& visits)
{
    QByteArray bytes = runlog::header();
    for (const Visit& v : visits)
        bytes += runlog::line(start, v, QStringLiteral("lab-pc1"));
    return bytes;
}

// The events file read back: its header and each row as a map by column.
struct Tsv {
    QStringList header;
    QList<QHash<QString, QString>> rows;
};

// Broken output stops the whole program through qFatal, since QVERIFY returns without a value and
// so does not fit a function that returns a table.
Tsv readTsv(const QByteArray& bytes)
{
    Tsv t;
    // Empty output is caught here as well, because it does not end with a line feed.
    if (bytes.contains('\r') || !bytes.endsWith('\n'))
        qFatal("not LF-ended lines");
    // The last line feed leaves an empty piece behind it, which must not count as a row.
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    t.header = lines.first().split(QLatin1Char('\t'));
    for (const QString& line : lines.mid(1)) {
        // Empty cells are kept by this split, so the count below is exact and the test can still
        // find a cell that was left blank.
        const QStringList cells = line.split(QLatin1Char('\t'));
        // Equal sizes also keep the header index in the loop below within range.
        if (cells.size() != t.header.size())
            qFatal("row of %d cells: %s", int(cells.size()), qPrintable(line));
        QHash<QString, QString> row;
        for (qsizetype i = 0; i < cells.size(); ++i)
            row.insert(t.header[i], cells[i]);
        t.rows << row;
    }
    return t;
}

const QString kStart = QStringLiteral("2026-12-16T10:15:02.120+01:00");

// One run: record 1 pressed after 412 ms; record 2's picture taken away by
// its duration and timed out; record 3 never shown; record 4 after a gap,
// outside the stimuli folder, the last one. The lines of 2 and 4 stand in
// the file against their onsets' order.
QByteArray oneRun(const QString& stimuli)
{
    Visit v1 = pressed(shownVisit("1", "cat", stimuli + "/cats/a.jpg", 1'000'000), 412);
    // The tab in the label is there on purpose: written unchanged into a tab-separated row it
    // would add a cell.
    Visit v2 = shownVisit("2", "dog\tbig", stimuli + "/b.jpg", 2'000'000);
    v2.gapUs = 500'250; // the gap's own onset 1.499750 s
    v2.response = Response::Timeout;
    // The picture stood from 2'000'000 to 2'300'000, hence the expected duration of 0.300000.
    v2.offsetUs = 2'300'000;
    v2.earlyPresses = 2;
    // Made without shownVisit(), so it carries no onset and no position; the export is expected to
    // count it as left out.
    Visit v3;
    v3.record = "3";
    v3.label = "cat";
    v3.file = stimuli + "/c.jpg";
    Visit v4 = pressed(shownVisit("4", "cat", "/elsewhere/d.jpg", 3'000'000), 95);
    // Replaces only the kind of response. The key and the 95 ms set by pressed() stay, so the row
    // still has a reaction_ms while its response_time is n/a.
    v4.response = Response::End; // ended by the operator: a time, no response
    return logOf(kStart, {v1, v4, v2, v3});
}

} // namespace

// The first tests call make() on bytes held in memory and check the table and its sidecar; the
// later ones go through exportLogs() with real files in a temporary folder, and the last lets
// pandas read the result.
class TestBidsEvents : public QObject {
    Q_OBJECT
private slots:
    // Four visits go in and three rows come out. Each column is compared as a list in row order,
    // so a wrong sort shows up in nearly every comparison.
    void eachColumnFollowsItsRule()
    {
        const QString stimuli = QStringLiteral("/data/stimuli");
        const bidsevents::Events events = bidsevents::make(oneRun(stimuli), stimuli);
        QVERIFY2(events.ok(), qPrintable(events.error));
        QCOMPARE(events.events, 3);
        QCOMPARE(events.leftOut, 1);
        QCOMPARE(events.runs, 1);
        const Tsv t = readTsv(events.tsv);
        QCOMPARE(t.header, bidsevents::columns());
        // The literal names fix the order of the leading columns; the comparison with columns()
        // alone would follow a change made there.
        QCOMPARE(t.header.mid(0, 5), (QStringList{"onset", "duration", "trial_type", "response_time", "stim_file"}));
        QCOMPARE(t.rows.size(), 3);
        // An unknown column name gives empty strings here, so a renamed column fails the
        // comparison instead of crashing.
        const auto column = [&t](const char* name) {
            QStringList cells;
            for (const auto& row : t.rows)
                cells << row.value(QString::fromLatin1(name));
            return cells;
        };
        // Sorted by onset; seconds from the run's start.
        QCOMPARE(column("record"), (QStringList{"1", "2", "4"}));
        QCOMPARE(column("onset"), (QStringList{"1.000000", "2.000000", "3.000000"}));
        // 1: until record 2's gap began; 2: until its duration passed; 4: last.
        QCOMPARE(column("duration"), (QStringList{"0.499750", "0.300000", "n/a"}));
        // The tab of record 2's label has become a space, which keeps the row at its proper number
        // of cells.
        QCOMPARE(column("trial_type"), (QStringList{"cat", "dog big", "cat"}));
        // A timeout and an operator's End are no response.
        QCOMPARE(column("response_time"), (QStringList{"0.412000", "n/a", "n/a"}));
        // Files below the stimuli folder are given relative to it; record 4's lies elsewhere and
        // keeps its full path.
        QCOMPARE(column("stim_file"), (QStringList{"cats/a.jpg", "b.jpg", "/elsewhere/d.jpg"}));
        QCOMPARE(column("run"), (QStringList{"1", "1", "1"}));
        QCOMPARE(column("response"), (QStringList{"press", "timeout", "end"}));
        QCOMPARE(column("response_key"), (QStringList{"left", "n/a", "left"}));
        // 500'250 microseconds shown in milliseconds with three decimals, so nothing is rounded
        // away.
        QCOMPARE(column("gap_ms"), (QStringList{"n/a", "500.250", "n/a"}));
        // No early press is a count of zero, not a missing value, so it is written as 0 rather
        // than n/a.
        QCOMPARE(column("early_presses"), (QStringList{"0", "2", "0"}));
        QCOMPARE(column("marker_us"), (QStringList{"n/a", "n/a", "n/a"}));
        QCOMPARE(column("reaction_ms"), (QStringList{"412", "n/a", "95"}));
        QCOMPARE(column("run_start"), (QStringList{kStart, kStart, kStart}));
        // A missing value has to be spelled n/a, never left blank, and a number written with a
        // decimal comma would fail here too.
        for (const auto& row : t.rows)
            for (const QString& cell : row)
                QVERIFY2(!cell.isEmpty() && !cell.contains(','), qPrintable(cell));

        // Without a stimuli folder every picture keeps its absolute path.
        const Tsv absolute = readTsv(bidsevents::make(oneRun(stimuli), QString()).tsv);
        QCOMPARE(absolute.rows.first().value("stim_file"), stimuli + "/cats/a.jpg");
    }

    void severalRunsAreNumberedAndKeptApart()
    {
        // A merged table of two runs; the second started later but its
        // onsets are smaller: rows go by run, then onset, and no duration
        // reaches into the other run.
        const QByteArray first = logOf(kStart, {shownVisit("1", "cat", "/s/a.jpg", 5'000'000),
                                                shownVisit("2", "cat", "/s/b.jpg", 6'000'000)});
        const QByteArray second = logOf(QStringLiteral("2026-12-16T11:00:00.000+01:00"),
                                        {shownVisit("1", "cat", "/s/a.jpg", 1'000'000),
                                         shownVisit("2", "cat", "/s/b.jpg", 1'250'000)});
        const mergelogs::Merged merged = mergelogs::merge({{"a_2026-12-16_101502.csv", first}, {"a_2026-12-16_110000.csv", second}});
        QVERIFY(merged.ok());
        const bidsevents::Events events = bidsevents::make(merged.bytes, "/s");
        QVERIFY2(events.ok(), qPrintable(events.error));
        QCOMPARE(events.runs, 2);
        const Tsv t = readTsv(events.tsv);
        QStringList got;
        // One string per row ties the four values together. Run 1 gives 6 - 5 = 1 second and run 2
        // gives 1.25 - 1 = 0.25; the last picture of each run has no successor, hence n/a.
        for (const auto& row : t.rows)
            got << row.value("run") + ':' + row.value("onset") + ':' + row.value("duration") + ':' + row.value("stim_file");
        QCOMPARE(got, (QStringList{"1:5.000000:1.000000:a.jpg", "1:6.000000:n/a:b.jpg", "2:1.000000:0.250000:a.jpg",
                                   "2:1.250000:n/a:b.jpg"}));
    }

    void sidecarDescribesEveryColumn()
    {
        const bidsevents::Events events = bidsevents::make(oneRun("/data/stimuli"), "/data/stimuli");
        QJsonParseError error;
        const QJsonObject json = QJsonDocument::fromJson(events.json, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The equal count, together with the description required of each column below, rules out
        // sidecar entries for columns that do not exist.
        QCOMPARE(QStringList(json.keys()).size(), bidsevents::columns().size());
        for (const QString& name : bidsevents::columns()) {
            const QJsonObject c = json.value(name).toObject();
            QVERIFY2(!c.value("Description").toString().isEmpty(), qPrintable(name));
            for (const QString& key : c.keys())
                QVERIFY2(QStringList({"Description", "Units", "Levels"}).contains(key), qPrintable(name + ": " + key));
        }
        for (const char* name : {"onset", "duration", "response_time"})
            QCOMPARE(json.value(name)["Units"].toString(), QStringLiteral("s"));
        QVERIFY(json.value("onset")["Description"].toString().contains("since the run started"));
        QVERIFY(json.value("stim_file")["Description"].toString().contains("/data/stimuli"));
        // The levels keep the label as logged, tab included, although the table shows "dog big".
        // QJsonObject returns its keys sorted, so the order does not depend on the log.
        QCOMPARE(QStringList(json.value("trial_type")["Levels"].toObject().keys()), (QStringList{"cat", "dog\tbig"}));
        for (const char* name : {"correct", "response", "onset_mode", "vsync", "buffer_hit"})
            QVERIFY2(!json.value(name)["Levels"].toObject().isEmpty(), name);
    }

    // The export appends "_events" itself, so a log already named that way must lose the ending
    // first. Only the last extension is cut, and a name that is nothing but "_events" stays, as it
    // would otherwise be empty.
    void baseNames_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("base");
        QTest::newRow("run log") << "/r/demo_lab-pc1_2026-12-16_101502.csv"
                                 << "demo_lab-pc1_2026-12-16_101502";
        QTest::newRow("named as events") << "sub-01_task-rt_run-1_events.csv"
                                         << "sub-01_task-rt_run-1";
        QTest::newRow("points") << "a.b.csv"
                                << "a.b";
        QTest::newRow("only the word") << "_events.csv"
                                       << "_events";
    }
    void baseNames()
    {
        QFETCH(QString, log);
        QFETCH(QString, base);
        QCOMPARE(bidsevents::baseName(log), base);
    }

    void exportWritesEachLogsPairOrNothing()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a_2026-12-16_101502.csv");
        const QString b = dir.filePath("b_events.csv");
        const QString notLog = dir.filePath("notes.csv");
        // The file is closed when the lambda returns, so the bytes are on disk before an export
        // reads them.
        const auto put = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        put(a, oneRun(dir.path()));
        put(b, logOf(kStart, {shownVisit("1", "cat", "/s/a.jpg", 1'000'000)}));
        put(notLog, "record,label\n1,cat\n");
        QDir().mkpath(dir.filePath("sub"));
        // The same file name in another folder leads to the same output name, which the clash case
        // below needs.
        put(dir.filePath("sub/a_2026-12-16_101502.csv"), oneRun(dir.path()));
        // Neither level exists yet, so the export has to create both.
        const QString out = dir.filePath("bids/deeper");

        const bidsevents::Exported one = bidsevents::exportLogs({a}, out, dir.path());
        QVERIFY2(one.ok(), qPrintable(one.error));
        QCOMPARE(one.text, QStringLiteral("3 events of a_2026-12-16_101502.csv written to %1. 1 visit not shown left out.")
                               .arg(out + "/a_2026-12-16_101502_events.tsv"));

        // Log a is exported a second time into the same folder, so existing output must be
        // replaced without an error. Its 3 events and the single one of b make 4.
        const bidsevents::Exported two = bidsevents::exportLogs({a, b}, out, dir.path());
        QCOMPARE(two.text, QStringLiteral("4 events of 2 run logs written to %1. 1 visit not shown left out.").arg(out));
        // Order matters: table then sidecar for each log, in the order the logs were given. The
        // pandas test picks its files by these positions.
        QCOMPARE(two.written, (QStringList{out + "/a_2026-12-16_101502_events.tsv", out + "/a_2026-12-16_101502_events.json",
                                           out + "/b_events.tsv", out + "/b_events.json"}));
        for (const QString& file : two.written)
            QVERIFY(QFileInfo::exists(file));

        struct Refused {
            QStringList logs;
            QString text;
        };
        // A valid log comes first in each refused list. Had the export written it before checking
        // the others, this folder would exist.
        const QString fresh = dir.filePath("fresh");
        for (const Refused& r : {Refused{{a, dir.filePath("missing.csv")}, "Error reading " + dir.filePath("missing.csv") + "!"},
                                 Refused{{a, notLog}, "Error exporting BIDS events: " + notLog + " is not a run log: it has no column \"run_start\"!"},
                                 Refused{{a, dir.filePath("sub/a_2026-12-16_101502.csv")},
                                         "Error exporting BIDS events: " + a + " and " + dir.filePath("sub/a_2026-12-16_101502.csv")
                                             + " would both be written as a_2026-12-16_101502_events.tsv!"}}) {
            const bidsevents::Exported refused = bidsevents::exportLogs(r.logs, fresh, dir.path());
            QCOMPARE(refused.text, r.text);
            QVERIFY(!refused.ok());
            QVERIFY2(!QFileInfo::exists(fresh), "a refused export wrote files");
        }
        // An output folder that cannot be made.
        const bidsevents::Exported unwritable = bidsevents::exportLogs({a}, notLog + "/inside", dir.path());
        // The parent of this folder is an ordinary file, so creating it fails whatever rights the
        // user running the test has.
        QCOMPARE(unwritable.text, "Error saving BIDS events to " + notLog + "/inside!");
    }

    void pandasReadsTheEvents()
    {
        const QString python = pythonWithPandas();
        if (python.isEmpty())
            QSKIP("pandas is not installed (python3-pandas)");
        QTemporaryDir dir;
        QFile log(dir.filePath("demo_2026-12-16_101502.csv"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(oneRun(dir.path()));
        // Closing flushes the buffered bytes; the export opens the file by name and would
        // otherwise find it incomplete.
        log.close();
        const bidsevents::Exported exported = bidsevents::exportLogs({log.fileName()}, dir.path(), dir.path());
        QVERIFY2(exported.ok(), qPrintable(exported.error));
        // Only "n/a" counts as missing, so a blank or other text would turn a column away from
        // float64 and fail the type check. The all-missing marker_us must still load as numbers.
        // The two missing response times are the timeout and the operator's End.
        const char* script = R"(
import json, sys
import pandas as pd
ev = pd.read_csv(sys.argv[1], sep="\t", na_values="n/a", keep_default_na=False)
for c in ["onset", "duration", "response_time", "gap_ms", "marker_us"]:
    assert ev[c].dtype == "float64", (c, ev[c].dtype)
assert list(ev["onset"]) == sorted(ev["onset"]), ev["onset"]
assert ev["duration"].isna().tolist() == [False, False, True], ev["duration"]
assert ev["response_time"].isna().sum() == 2
sidecar = json.load(open(sys.argv[2], encoding="utf-8"))
assert set(sidecar) == set(ev.columns), set(sidecar) ^ set(ev.columns)
print(len(ev))
)";
        QProcess py;
        // With -c, Python's own argv[0] is "-c", so the table arrives as argv[1] and the sidecar
        // as argv[2].
        py.start(python, {"-c", script, exported.written[0], exported.written[1]});
        QVERIFY(py.waitForFinished(120'000));
        // A failed assert ends Python with a nonzero code, and its message on the error stream
        // carries the offending values.
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        QCOMPARE(py.readAllStandardOutput().trimmed(), QByteArray("3"));
    }
};

FLICKMARROW_TEST(TestBidsEvents)

#include "test_bidsevents.moc"
