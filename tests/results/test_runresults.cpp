// Tests of reading a run log and working out its results: figures, names, bad files.
#include "knownlog.h"
#include "support/testmain.h"
#include "results/logreader.h"
#include "results/runresults.h"
#include "testrun/runlog.h"

#include <QBuffer>
#include <QTemporaryDir>

using runresults::Results;
using runresults::Stats;

namespace {

// Gives the statistics as eight strings in a fixed order: label, n, mean, median, sd, min, max,
// anticipations. mergedTableHoldsItsRuns cuts this list by index, mid(0, 4) and mid(5) passing
// over the sd at index 4, so a string put in or moved here shifts what those checks compare.
QStringList figures(const Stats& s)
{
    // A missing figure becomes "-", so a mean or minimum that does not exist cannot be mistaken
    // for one that is 0.
    const auto whole = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    // Three decimals are enough to check an sd such as 81.854 as text, without comparing doubles
    // for equality.
    const auto decimal = [](const std::optional<double>& v) { return v ? QString::number(*v, 'f', 3) : QStringLiteral("-"); };
    return {s.label, QString::number(s.n), decimal(s.mean), decimal(s.median), decimal(s.sd), whole(s.min), whole(s.max),
            QString::number(s.anticipations)};
}

// Parses the known log afresh for each caller, so a test may use its copy freely. The tests of
// damaged and converted logs compare their results with this one.
runresults::Log knownLog()
{
    const runresults::Read read = runresults::parseLog(knownlog::bytes(), QStringLiteral("demo_2026-12-16_101502.csv"));
    // QVERIFY2 fails by a plain return, which a function with a return value cannot use. qFatal
    // ends the whole test program instead, since no figure below means anything if this log cannot
    // be read.
    if (!read.ok())
        qFatal("%s", qPrintable(read.error));
    return read.log;
}

} // namespace

// Checks the CSV layer by itself: cells, line numbers, line ends, and which faults refuse the file
// or only cost a line. Qt Test runs each private slot as a test of its own; a slot whose name ends
// in _data only fills the table, and the slot without that ending then runs once for each of its
// rows.
class TestLogReader : public QObject {
    Q_OBJECT
private slots:
    void readsCellsAsTheProgramWritesThem()
    {
        // Quoted cells with commas, doubled marks and line breaks; LF and
        // CR LF line ends; an empty last cell; no line end at the end.
        const logreader::Parsed parsed = logreader::parse(
            "\xEF\xBB\xBF"
            "a,b,c\r\n\"x, \"\"y\"\"\",\"two\r\nlines\",\n,,\r\n\"\",last,");
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        QCOMPARE(parsed.table.columns, QStringList({"a", "b", "c"}));
        QCOMPARE(parsed.table.rows.size(), 3);
        QCOMPARE(parsed.table.rows[0], QStringList({"x, \"y\"", "two\r\nlines", ""}));
        // The text ",," is a row of three empty cells, not a blank line to pass over.
        QCOMPARE(parsed.table.rows[1], QStringList({"", "", ""}));
        QCOMPARE(parsed.table.rows[2], QStringList({"", "last", ""}));
        QCOMPARE(parsed.table.lines, QList<int>({2, 4, 5}));
    }

    // A file read in pieces gives what its bytes in memory give, whatever
    // falls on a piece's edge: quoted cells with line breaks, doubled marks,
    // CR LF split between two pieces; Windows-1252 found before reading.
    void readInPiecesAsInMemory_data()
    {
        QTest::addColumn<QByteArray>("line");
        // The number of letters put into the first data row. It moves every later byte along, so
        // the same repeated line meets the edges of the pieces at other places.
        QTest::addColumn<int>("pad");
        QTest::newRow("CR LF") << QByteArray("x,\"a \"\"b\"\"\r\nc\",1\r\n") << 0;
        QTest::newRow("CR LF, shifted") << QByteArray("x,\"a \"\"b\"\"\r\nc\",1\r\n") << 7;
        // The header and the padded row still end in CR LF, so this file mixes two kinds of line
        // end.
        QTest::newRow("CR alone") << QByteArray("x,\"a\rb\",1\r") << 3;
        // The byte E9 followed by a comma or a quotation mark is not valid UTF-8, so these cells
        // can only be read in the other encoding.
        QTest::newRow("Windows-1252") << QByteArray("caf\xe9,\"\xe9\",2\n") << 1;
        // A long damaged line, so that a piece's edge falls inside it.
        QTest::newRow("damaged lines") << "\"d\"" + QByteArray(3000, 'x') + "\r\n1,2\r\nx,\"a\r\nb\",1\r\n"
                                       << 5;
    }
    // Reads the same bytes twice, once whole through parse and once through a Reader on a device,
    // and holds every row, line number, column name and skipped line of the second against the
    // first. What the cells should be is not checked here but in the tests with literal
    // expectations.
    void readInPiecesAsInMemory()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, pad);
        // The literal is split after the byte order mark because a hex escape takes every hex
        // digit that follows: written together, \xBF and the header's "a" would be read as one
        // escape.
        QByteArray bytes = "\xEF\xBB\xBF"
                           "a,b,c\r\n"
                           + QByteArray(pad, 'p') + ",,\r\n";
        // Grows the file to 3 MiB or just over, so that reading it takes many rows. Only whole
        // repeats are added, so the last line is complete and no cut line comes into the
        // comparison.
        while (bytes.size() < 3 * 1024 * 1024)
            bytes += line;
        const logreader::Parsed whole = logreader::parse(bytes);
        QVERIFY2(whole.ok(), qPrintable(whole.error));
        // The buffer reads straight from this byte array, which must stay alive and unchanged
        // until the reader is done.
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        // isUtf8 is given the same device the Reader then reads, so the comparison below also
        // fails if that first look leaves the reading to start anywhere but at the header.
        logreader::Reader reader(device, logreader::isUtf8(device));
        qsizetype row = 0;
        while (reader.next()) {
            // A reader that gives too many rows must fail here, before the row number is used as
            // an index past the end of the list. Too few rows are caught by the count after the
            // loop.
            QVERIFY(row < whole.table.rows.size());
            QCOMPARE(reader.line(), whole.table.lines[row]);
            for (qsizetype c = 0; c < reader.cellCount(); ++c)
                QCOMPARE(reader.cell(c), whole.table.rows[row][c]);
            ++row;
        }
        // The loop ends when next() gives false, which by itself does not tell the end of the data
        // from a failure, so the error is asked for afterwards.
        QVERIFY2(reader.ok(), qPrintable(reader.error()));
        QCOMPARE(reader.columns(), whole.table.columns);
        QCOMPARE(row, whole.table.rows.size());
        // In the row of damaged lines each repeat holds two bad lines and one good one: text after
        // a closed quote, then two cells instead of three. Comparing the messages checks that both
        // ways count and number these alike.
        QCOMPARE(logreader::skippedText(reader.skipped()), logreader::skippedText(whole.skipped));
    }

    void macintoshLineEnds()
    {
        // CR alone ends a line, as a spreadsheet's "CSV (Macintosh)" saves it.
        const logreader::Parsed parsed = logreader::parse("a,b\r1,\"two\rlines\"\r\r3,4\r");
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        QCOMPARE(parsed.table.columns, QStringList({"a", "b"}));
        QCOMPARE(parsed.table.rows, QList<QStringList>({{"1", "two\rlines"}, {"3", "4"}}));
        QCOMPARE(parsed.table.lines, QList<int>({2, 5}));
    }

    void malformedText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A plain string literal streamed into a test row is stored as a QString, so it fits this
        // column without a conversion.
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QByteArray() << "the file is empty";
        // Blank lines alone hold no header, so they count as an empty file and not as a header
        // with one empty column.
        QTest::newRow("blank lines") << QByteArray("\r\n\r\n") << "the file is empty";
        // Only the header's own faults make the file unreadable.
        QTest::newRow("header's quote never closed") << QByteArray("a,\"b\r\n1,2\r\n") << "a quoted cell that begins on line 1 is never closed";
        QTest::newRow("text after the header's quote") << QByteArray("\"a\"x,b\r\n1,2\r\n") << "line 1 has text after a quoted cell";
    }
    void malformedText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // Only the error is compared. Without a readable header there are no columns to measure
        // the rows against, so nothing in the table would mean anything.
        QCOMPARE(logreader::parse(bytes).error, error);
    }

    // A line that is not whole is passed over and said; the lines around it
    // are read. The file's end cutting into its last line is told apart from
    // damage inside the file.
    void linesNotWholeAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<QString>("skipped");
        // The last row has no line end but has all its cells, so it counts as whole and nothing is
        // said about it.
        QTest::newRow("whole") << QByteArray("a,b\r\n1,2\r\n3,4") << QList<int>{2, 3} << QString();
        QTest::newRow("short row inside") << QByteArray("a,b,c\r\n1,2,3\r\n1,2\r\n4,5,6\r\n") << QList<int>{2, 4}
                                          << "1 line skipped: line 3 has 2 cells, not 3";
        QTest::newRow("long row after a two-line cell") << QByteArray("a,b\r\n\"1\n2\",3\r\n1,2,3\r\n") << QList<int>{2}
                                                        << "1 line skipped: line 4 has 3 cells, not 2";
        // A short last line that ends is damage too: the log writes whole lines.
        QTest::newRow("short last line ended") << QByteArray("a,b,c\r\n1,2,3\r\n4\r\n") << QList<int>{2}
                                               << "1 line skipped: line 3 has 1 cell, not 3";
        // Two cells of three, as in a damaged row, but with no line end after them: that is what
        // turns the message from a wrong number of cells into a cut.
        QTest::newRow("cut last line") << QByteArray("a,b,c\r\n1,2,3\r\n4,5") << QList<int>{2}
                                       << "1 line skipped: line 3 is cut off where the file ends";
        // The quote is still open where the file stops within the same line, so this is reported
        // as a cut and not as a quote left open.
        QTest::newRow("cut in a quoted cell") << QByteArray("a,b\r\n1,2\r\n3,\"fo") << QList<int>{2}
                                              << "1 line skipped: line 3 is cut off where the file ends";
        // The quoted cell itself is closed here. The cut shows only in the missing third cell and
        // the missing line end.
        QTest::newRow("cut after a closing mark") << QByteArray("a,b,c\r\n1,2,3\r\n4,\"x\"") << QList<int>{2}
                                                  << "1 line skipped: line 3 is cut off where the file ends";
        // The open quote takes in the following line breaks, so "3,4" becomes part of the cell and
        // is lost with it. The message still counts one skipped line, the one on which the cell
        // begins.
        QTest::newRow("quote never closed takes the rest") << QByteArray("a,b\r\n0,1\r\n1,\"2\r\n3,4\r\n") << QList<int>{2}
                                                           << "1 line skipped: a quoted cell that begins on line 3 is never closed";
        QTest::newRow("text after quote") << QByteArray("a,b\r\n\"1\"x,2\r\n3,4\r\n") << QList<int>{3}
                                          << "1 line skipped: line 2 has text after a quoted cell";
        QTest::newRow("damage and a cut") << QByteArray("a,b\r\n1\r\n2,3\r\n4,5,6\r\n\"7\"8,9\r\n1") << QList<int>{3}
                                          << "4 lines skipped: line 2 has 1 cell, not 2 (and 2 more lines do not match "
                                             "the header); line 6 is cut off where the file ends";
    }
    void linesNotWholeAreSkipped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, lines);
        QFETCH(QString, skipped);
        const logreader::Parsed parsed = logreader::parse(bytes);
        // Skipped lines do not make the parse fail. A caller that looks only at ok() does not
        // learn of them and has to ask for skipped as well.
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        QCOMPARE(parsed.table.lines, lines);
        QCOMPARE(logreader::skippedText(parsed.skipped), skipped);
    }

    // Ties the writer's quoting to the reader's: whatever runlog::cell does to a comma, a
    // quotation mark or a line break, parse must undo. The CR LF and the bare LF inside the cells
    // must both come back as they were.
    void tableWrittenWithCsvCellReadsBack()
    {
        const QList<QStringList> rows = {{"plain", "with, comma", "\"quoted\""}, {"line\r\nbreak", "", "x\ny"}};
        QByteArray bytes = "a,b,c\r\n";
        for (const QStringList& row : rows) {
            QStringList cells;
            for (const QString& cell : row)
                cells << runlog::cell(cell);
            // The commas and line ends between cells are added here, so runlog::cell has only its
            // own cell to answer for.
            bytes += cells.join(',').toUtf8() + "\r\n";
        }
        QCOMPARE(logreader::parse(bytes).table.rows, rows);
    }
};
FLICKMARROW_TEST(TestLogReader)

class TestRunResults : public QObject {
    Q_OBJECT
private slots:
    // The figures can be checked by hand. The cat's times are 300, 410 and 250: mean 960 / 3 =
    // 320, and sd the root of (400 + 8100 + 4900) / 2 = 81.854, so the divisor is n - 1. The dog
    // and the bird have one time each, for which that sd does not exist.
    void knownLogGivesTheFiguresWorkedOutByHand()
    {
        const runresults::Log log = knownLog();
        QCOMPARE(log.list, QStringLiteral("demo"));
        QCOMPARE(log.participant, QString());
        QCOMPARE(log.start, QStringLiteral("2026-12-16T10:15:02.120+01:00"));
        QCOMPARE(log.runs.size(), 1);
        // Visits are lines of the log, not records: eleven visits belong to the seven records
        // counted below as 6 shown and 1 not shown.
        QCOMPARE(log.visits.size(), 11);

        const Results r = runresults::summarize(log, 100);
        QCOMPARE(r.shown, 6);
        QCOMPARE(r.notShown, 1);
        QCOMPARE(r.anticipations, 1);
        QCOMPARE(r.labels.size(), 3);
        QCOMPARE(figures(r.labels[0]), QStringList({"cat", "3", "320.000", "300.000", "81.854", "250", "410", "0"}));
        QCOMPARE(figures(r.labels[1]), QStringList({"dog", "1", "95.000", "95.000", "-", "95", "95", "1"}));
        QCOMPARE(figures(r.labels[2]), QStringList({knownlog::kBird, "1", "1200.000", "1200.000", "-", "1200", "1200", "0"}));
        // Five times from seven records, as the record not shown and the one without a press give
        // none. The mean is 2255 / 5 = 451, while the median stays at 300 because the single 1200
        // does not move it.
        QCOMPARE(figures(r.all), QStringList({"(all)", "5", "451.000", "300.000", "433.768", "95", "1200", "1"}));

        // Each record once, in the order of its last presentation; record 3
        // marked as not shown, record 7 shown without a press.
        QStringList points;
        // Writes each point as one short string, so a wrong order, time or mark shows up in a
        // single comparison. The mark "!" comes from the results' own threshold: 95 is under 100
        // and has it.
        for (const runresults::Point& p : r.points)
            points << QStringLiteral("%1:%2%3%4")
                          .arg(p.record, p.shown ? QString() : QStringLiteral("not shown"),
                               p.ms ? QString::number(*p.ms) : QString(), r.anticipation(p) ? QStringLiteral("!") : QString());
        QCOMPARE(points, QStringList({"1:300", "2:95!", "3:not shown", "4:410", "5:1200", "6:250", "7:"}));
    }

    void thresholdRecountsWithoutTouchingTheTimes_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("all");
        QTest::addColumn<int>("cat");
        QTest::newRow("0 ms") << 0 << 0 << 0;
        // The comparison is strict: a time equal to the threshold is not an anticipation.
        QTest::newRow("95 ms is not under 95") << 95 << 0 << 0;
        QTest::newRow("96 ms") << 96 << 1 << 0;
        // 95 and 250 lie under 300, and the cat's own time of exactly 300 does not. That makes two
        // in all, of which one, the 250, is a cat's.
        QTest::newRow("300 ms") << 300 << 2 << 1;
        QTest::newRow("5000 ms") << 5000 << 5 << 3;
    }
    void thresholdRecountsWithoutTouchingTheTimes()
    {
        QFETCH(int, threshold);
        QFETCH(int, all);
        QFETCH(int, cat);
        const Results r = runresults::summarize(knownLog(), threshold);
        QCOMPARE(r.anticipations, all);
        QCOMPARE(r.labels[0].anticipations, cat);
        // Anticipations are counted but not taken out: n and the mean stay at 5 and 451 even with
        // a threshold of 5000, under which all five times fall.
        QCOMPARE(r.all.n, 5);
        QCOMPARE(*r.all.mean, 451.0);
        int marked = 0;
        for (const runresults::Point& p : r.points)
            marked += r.anticipation(p);
        // The plot marks single points while the table shows a total. Both must follow the same
        // rule, so the marks are added up, each true counting 1, and compared with the total.
        QCOMPARE(marked, all);
    }

    void wholeLinesOfADamagedLogCount()
    {
        // The known log with its last 20 bytes cut off (into record 7's
        // line) and the first line of record 3 (shown again later) damaged:
        // every other line counts as before.
        QByteArray bytes = knownlog::bytes();
        // The twenty bytes take the end of the last line together with its line end, so it is a
        // cut and not a short row.
        bytes.chop(20);
        // The text begins at the record's cell and leaves out the run's start before it. What
        // remains of that line is the start and four cells, hence "5 cells, not 12" below. Only
        // the first place where it occurs is replaced.
        const QByteArray record3 = "3,cat,/p/3.jpg,no,none,,,,,no,x";
        bytes.replace(bytes.indexOf(record3), record3.size(), "3,cat,/p/3.jpg,no");
        const runresults::Read read = runresults::parseLog(bytes, QStringLiteral("cut.csv"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.log.visits.size(), 9);
        QCOMPARE(logreader::skippedText(read.log.skipped),
                 QStringLiteral("2 lines skipped: line 4 has 5 cells, not 12; line 13 is cut off where the file ends"));
        const Results r = runresults::summarize(read.log, 100);
        const Results known = runresults::summarize(knownLog(), 100);
        // Losing the earlier line of record 3 changes no figure, because a record counts with its
        // last presentation, and that line is still whole.
        QCOMPARE(figures(r.all), figures(known.all));
        QCOMPARE(r.notShown, known.notShown);
        QCOMPARE(r.shown, known.shown - 1); // record 7, cut off
    }

    // A header without rows is a valid log, as of a run ended before its first record. The list's
    // name then comes from the file name alone, and the run's start, which only rows carry, stays
    // empty.
    void emptyLogHasNoFigures()
    {
        const runresults::Read read = runresults::parseLog("run_start,record,label,file,shown,response,reaction_text,"
                                                           "reaction_ms,onset_ms,response_ms,buffer_hit\r\n",
                                                           QStringLiteral("untitled_2026-12-16_101502.csv"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.log.list, QStringLiteral("untitled"));
        QCOMPARE(read.log.start, QString());
        const Results r = runresults::summarize(read.log, 100);
        QCOMPARE(r.shown + r.notShown, 0);
        QVERIFY(r.labels.isEmpty());
        QCOMPARE(r.all.n, 0);
        QVERIFY(!r.all.mean && !r.all.median && !r.all.sd && !r.all.min && !r.all.max);
        // Counts are written as 0, but figures that do not exist are left as empty cells, so a
        // spreadsheet does not average in a false 0. The "(all)" row is written even with no
        // labels above it.
        QCOMPARE(runresults::statsCsv(r), QByteArray("label,n,mean_ms,median_ms,sd_ms,min_ms,max_ms,anticipations,"
                                                     "threshold_ms,correct,incorrect,accuracy,timeouts\r\n(all),0,,,,,,0,100,0,0,,0\r\n"));
    }

    // A merged table holds its runs apart: each with its list, participant
    // and computer, its records counted within it, its points in its place.
    void mergedTableHoldsItsRuns()
    {
        const runresults::Read read = runresults::parseLog(knownlog::mergedThreeRuns(), QStringLiteral("merged_results.csv"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        const runresults::Log& log = read.log;
        const QList<knownlog::MergedRun> made = knownlog::threeRuns();
        QCOMPARE(log.runs.size(), made.size());
        for (qsizetype r = 0; r < made.size(); ++r) {
            // The runs must come in the order in which the table was made, since points refer to a
            // run by its index in this list.
            QCOMPARE(log.runs[r].start, runlog::isoTime(made[r].start));
            QCOMPARE(log.runs[r].list, made[r].list);
            QCOMPARE(log.runs[r].participant, made[r].participant);
            QCOMPARE(log.runs[r].host, made[r].host);
        }
        // Each name is listed once, so three runs give two lists. A run without a participant code
        // still adds an entry, the empty string.
        QCOMPARE(log.lists(), QStringList({"demo", "study"}));
        QCOMPARE(log.participants(), QStringList({"P07", QString::fromUtf8(knownlog::kOddCode), QString()}));

        const Results all = runresults::summarize(log, 100);
        QList<int> runs;
        for (const runresults::Point& p : all.points)
            runs << p.run;
        // One number for each point, the index of its run: two points in the first run, three in
        // the second, one in the third. Records with equal numbers in different runs must not fall
        // together.
        QCOMPARE(runs, QList<int>({0, 0, 1, 1, 1, 2}));
        // 88 95 250 300 410, the two under 100 from two participants.
        QCOMPARE(figures(all.all).mid(0, 4), QStringList({"(all)", "5", "228.600", "250.000"}));
        // Starts at index 5 and so passes over the sd: minimum, maximum, and the two
        // anticipations, 88 and 95.
        QCOMPARE(figures(all.all).mid(5), QStringList({"88", "410", "2"}));
        QCOMPARE(all.notShown, 1);

        // One participant's runs only; the code without one is a choice too.
        const Results p07 = runresults::summarize(log, 100, QStringLiteral("P07"));
        QCOMPARE(p07.shown, 2);
        QCOMPARE(figures(p07.labels[0]), QStringList({"cat", "1", "300.000", "300.000", "-", "300", "300", "0"}));
        QCOMPARE(figures(p07.labels[1]), QStringList({"dog", "1", "95.000", "95.000", "-", "95", "95", "1"}));
        const Results odd = runresults::summarize(log, 100, QString::fromUtf8(knownlog::kOddCode));
        // Two times, 88 and 410: the mean is 249 and the sd is 322 divided by the root of 2,
        // 227.688.
        QCOMPARE(figures(odd.all), QStringList({"(all)", "2", "249.000", "249.000", "227.688", "88", "410", "1"}));
        QCOMPARE(odd.notShown, 1);
        // An empty code given on purpose is not the same as leaving the argument out: it selects
        // the runs without a participant, here one time, where leaving it out took all five.
        const Results none = runresults::summarize(log, 100, QString());
        QCOMPARE(figures(none.all), QStringList({"(all)", "1", "250.000", "250.000", "-", "250", "250", "0"}));
        // The run's number is still its index in the whole log, 2, and is not counted anew among
        // the chosen runs. value(0) gives a default point when the list is empty, where an index
        // would be out of range.
        QCOMPARE(none.points.value(0).run, 2);
        // An unknown code is no error and gives results without points.
        QCOMPARE(runresults::summarize(log, 100, QStringLiteral("P99")).points.size(), 0);
    }

    // A run is its start, its computer and its list: the same second on two
    // computers or with two lists is two runs; one run's lines in two files
    // (a copy merged in) are one, each record counted once.
    void runsAreToldApartByStartComputerAndList_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QStringList>("logFiles");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("records");
        QTest::newRow("two computers") << QStringList{"lab-pc", "lab-pc2"}
                                       << QStringList{"demo_lab-pc_2026-12-16_101502.csv", "demo_lab-pc2_2026-12-16_101502.csv"}
                                       << 2 << 4;
        // The table has no column for the list, so only the names in log_file can tell these two
        // runs apart.
        QTest::newRow("two lists") << QStringList{"lab-pc", "lab-pc"}
                                   << QStringList{"demo_lab-pc_2026-12-16_101502.csv", "study_lab-pc_2026-12-16_101502.csv"}
                                   << 2 << 4;
        // The lines of the second file repeat those of the first exactly. Run and record agree, so
        // they fold into two records instead of doubling n to 4.
        QTest::newRow("a copy of one run") << QStringList{"lab-pc", "lab-pc"}
                                           << QStringList{"demo_lab-pc_2026-12-16_101502.csv", "demo_lab-pc_2026-12-16_101502.csv"}
                                           << 1 << 2;
    }
    void runsAreToldApartByStartComputerAndList()
    {
        QFETCH(QStringList, hosts);
        QFETCH(QStringList, logFiles);
        QFETCH(int, runs);
        QFETCH(int, records);
        QByteArray bytes = "log_file,run_start,record,label,file,shown,response,reaction_ms,host\r\n";
        // Each file adds records 1 and 2, so the record numbers clash on purpose. The cells must
        // stay in the order of the header above, with the host last.
        for (qsizetype f = 0; f < logFiles.size(); ++f)
            for (const char* record : {"1", "2"})
                bytes += runlog::row({logFiles[f], QStringLiteral("2026-12-16T10:15:02.120+01:00"), QString::fromLatin1(record),
                                      QStringLiteral("a"), QStringLiteral("/p/x.jpg"), QStringLiteral("yes"),
                                      QStringLiteral("press"), QStringLiteral("300"), hosts[f]});
        const runresults::Read read = runresults::parseLog(bytes, QStringLiteral("merged_results.csv"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.log.runs.size(), runs);
        QCOMPARE(runresults::summarize(read.log, 100).all.n, records);
    }

    void newerColumnsAreReadByName()
    {
        // Columns in another order, `position` giving a random presentation
        // order, a participant, and no label column.
        const QByteArray bytes = "position,order_seed,participant,response,shown,reaction_ms,record,run_start\r\n"
                                 "1,77,P 07,press,yes,500,3,2026-12-16T10:15:02.120+01:00\r\n"
                                 "3,77,P 07,none,no,,1,2026-12-16T10:15:02.120+01:00\r\n"
                                 "2,77,P 07,press,yes,700,2,2026-12-16T10:15:02.120+01:00\r\n";
        const runresults::Read read = runresults::parseLog(bytes, QStringLiteral("demo_P_07_2026-12-16_101502.csv"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.log.participant, QStringLiteral("P 07"));
        // The table names no list, so it is taken from the file name once the participant is
        // removed. The code "P 07" stands there as "P_07", so it must be matched in the form a
        // file name gives it.
        QCOMPARE(read.log.list, QStringLiteral("demo"));
        const Results r = runresults::summarize(read.log, 100);
        QStringList order;
        for (const runresults::Point& p : r.points)
            order << p.record;
        // The lines hold records 3, 1 and 2 at positions 1, 3 and 2. Sorting by position gives 3,
        // 2, 1, which is neither the order of the lines nor that of the record numbers.
        QCOMPARE(order, QStringList({"3", "2", "1"}));
        // Without a label column all records fall into one group, whose median is that of 500 and
        // 700.
        QCOMPARE(r.labels.size(), 1);
        QCOMPARE(*r.labels[0].median, 600.0);
        QCOMPARE(r.notShown, 1);
    }

    // A log of the program's own writer with judged responses and
    // timeouts; each record counts with its last visit:
    //   cat:  record 1 yes 300, then no 350; record 2 timeout, then yes 500;
    //         record 3 Restart, then a timeout (with a time in its cell)
    //         -> times 350 500, accuracy 1 of 2, 1 timeout
    //   dog:  record 4 400, nothing judged      -> no accuracy
    //   bird: record 5 timeout, record 6 not shown -> listed, no times
    void judgedResponsesAndTimeoutsBesideTheTimes()
    {
        using runevents::Response;
        // Builds a visit with only the fields these figures depend on. An empty `correct` means
        // that the response was not judged, which is different from false.
        const auto visit = [](const char* record, const char* label, Response response, const char* text,
                              std::optional<bool> correct, bool shown = true) {
            runevents::Visit v;
            v.record = QString::fromLatin1(record);
            v.label = QString::fromLatin1(label);
            v.shown = shown;
            v.response = response;
            // The time is given as text in seconds; "0.350" comes back as 350 ms once the visit
            // has gone through the log.
            v.reactionText = QString::fromLatin1(text);
            v.correct = correct;
            return v;
        };
        const QList<runevents::Visit> visits = {
            visit("1", "cat", Response::Press, "0.300", true),
            visit("2", "cat", Response::Timeout, "", std::nullopt),
            visit("3", "cat", Response::Restart, "", std::nullopt),
            visit("1", "cat", Response::Press, "0.350", false),
            visit("2", "cat", Response::Press, "0.500", true),
            visit("3", "cat", Response::Timeout, "2.000", std::nullopt),
            visit("4", "dog", Response::Press, "0.400", std::nullopt),
            visit("5", "bird", Response::Timeout, "", std::nullopt),
            visit("6", "bird", Response::None, "", std::nullopt, false),
        };
        QByteArray bytes = runlog::header();
        // The program's own header and line writer make the log, so this test also fails when the
        // writer and the reader no longer agree on the columns.
        for (const runevents::Visit& v : visits)
            bytes += runlog::line(QStringLiteral("2026-12-16T10:15:02.120+01:00"), v);
        const runresults::Read read = runresults::parseLog(bytes, QStringLiteral("demo_2026-12-16_101502.csv"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        const Results r = runresults::summarize(read.log, 100);
        QCOMPARE(r.labels.size(), 3);
        // The figures that stand beside the times. The accuracy is correct / (correct + incorrect)
        // and has no value when nothing was judged, which is shown as "-" and not as 0.
        const auto judged = [](const Stats& s) {
            const std::optional<double> a = s.accuracy();
            return QStringList{s.label, QString::number(s.n), QString::number(s.correct), QString::number(s.incorrect),
                               a ? QString::number(*a) : QStringLiteral("-"), QString::number(s.timeouts)};
        };
        QCOMPARE(judged(r.labels[0]), QStringList({"cat", "2", "1", "1", "0.5", "1"}));
        QCOMPARE(judged(r.labels[1]), QStringList({"dog", "1", "0", "0", "-", "0"}));
        // The bird has no time at all but keeps its row, because its timeout has to be counted
        // somewhere.
        QCOMPARE(judged(r.labels[2]), QStringList({"bird", "0", "0", "0", "-", "1"}));
        QCOMPARE(judged(r.all), QStringList({"(all)", "3", "1", "1", "0.5", "2"}));
        QCOMPARE(figures(r.labels[0]), QStringList({"cat", "2", "425.000", "425.000", "106.066", "350", "500", "0"}));
        // A timeout counts as shown: records 1 to 5 were on the screen, and only record 6 was not.
        QCOMPARE(r.shown, 5);
        QCOMPARE(r.notShown, 1);
        // The timeout's point has no time.
        QCOMPARE(r.points[2].record, QStringLiteral("3"));
        // The timed-out visit did carry "2.000" in its cell. Were that taken as a reaction time,
        // the cat's n would be 3 and its mean far too high.
        QVERIFY(!r.points[2].ms);
        // The lines end in CR LF, so splitting at LF leaves a CR at the end of each, which the
        // expected texts include. Index 0 is the header, 1 to 3 are the labels, and 4 is the
        // total.
        const QList<QByteArray> csv = runresults::statsCsv(r).split('\n');
        QCOMPARE(csv[0], QByteArray("label,n,mean_ms,median_ms,sd_ms,min_ms,max_ms,anticipations,threshold_ms,"
                                    "correct,incorrect,accuracy,timeouts\r"));
        QCOMPARE(csv[1], QByteArray("cat,2,425,425,106.066,350,500,0,100,1,1,0.5,1\r"));
        QCOMPARE(csv[3], QByteArray("bird,0,,,,,,0,100,0,0,,1\r"));
        // The total is worked out from the times 350, 400 and 500 themselves, 1250 / 3 = 416.667,
        // and not from the labels' means, whose average would be 412.5.
        QCOMPARE(csv[4], QByteArray("(all),3,416.667,400,76.376,350,500,0,100,1,1,0.5,2\r"));
        QCOMPARE(runresults::shownPercent(r.all.accuracy()), QStringLiteral("50.0%"));
        // With nothing judged there is no percentage to show, so the text is empty and not "0.0%".
        QCOMPARE(runresults::shownPercent(r.labels[1].accuracy()), QString());
    }

    // The names the run log gives its files, read back: whatever the log
    // writer's name rule, the list's name comes out of it.
    void listNameFromTheLogsOwnName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("attempt");
        QTest::newRow("list only") << ""
                                   << "" << 1;
        QTest::newRow("a computer's name") << "lab-pc1"
                                           << "" << 1;
        QTest::newRow("a code a file name cannot hold, the same second") << "lab-pc1"
                                                                         << "P/07" << 3;
    }
    // Makes the name with the log's writer and reads it back, so a change to the naming rule in
    // only one of the two places fails here. The list's own name holds an underscore, so cutting
    // at the first one would give "my".
    void listNameFromTheLogsOwnName()
    {
        QFETCH(QString, host);
        QFETCH(QString, code);
        QFETCH(int, attempt);
        const QString name = runlog::fileName(QStringLiteral("/lists/my_list.csv"),
                                              QDateTime(QDate(2026, 12, 16), QTime(10, 15, 2)), attempt, host, code);
        // The code comes before the computer, as the two stand in a file name, although fileName
        // takes them the other way round. Empty ones are left out because they have no part in the
        // name.
        QStringList alsoInName;
        for (const QString& part : {code, host})
            if (!part.isEmpty())
                alsoInName << part;
        QCOMPARE(runresults::listFromFileName(name, alsoInName), QStringLiteral("my_list"));
    }

    void listNameFromTheFileName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("alsoInName");
        QTest::addColumn<QString>("list");
        QTest::newRow("plain") << "/r/demo_2026-12-16_101502.csv" << QStringList() << "demo";
        QTest::newRow("same second") << "demo_2026-12-16_101502-2.csv" << QStringList() << "demo";
        QTest::newRow("underscores in the list") << "my_list_2026-12-16_101502.csv" << QStringList() << "my_list";
        // The given code is "P/07" while the name holds "P_07". Without the code there would be no
        // telling where the list's name ends, as it has underscores too.
        QTest::newRow("participant") << "my_list_P_07_2026-12-16_101502.csv" << QStringList({"P/07"}) << "my_list";
        QTest::newRow("participant and computer") << "demo_P07_lab-pc1_2026-12-16_101502.csv"
                                                  << QStringList({"P07", "lab-pc1"}) << "demo";
        // The code is the same word as the list's name and occurs only once, so it must be kept:
        // taking it off would leave no name.
        QTest::newRow("code not in the name") << "demo_2026-12-16_101502.csv" << QStringList({"demo"}) << "demo";
        // With no time in the name there is nothing to take off but the ending.
        QTest::newRow("other name") << "notes.csv" << QStringList() << "notes";
    }
    void listNameFromTheFileName()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, alsoInName);
        QFETCH(QString, list);
        QCOMPARE(runresults::listFromFileName(file, alsoInName), list);
    }

    void notALogIsNamed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QString name = QStringLiteral("notes.csv is not a run log: ");
        // Each message begins with the name given to parseLog, which notALogIsNamed keeps the same
        // for every row.
        QTest::newRow("list file") << QByteArray("\"Image\";\"Label\";\"Filename\";\"Reaction time\"\r\n1;\"\";\"a.jpg\";\"\"\r\n")
                                   << name + "its first line does not name a run log's columns.";
        QTest::newRow("no times") << QByteArray("record,shown,response\r\n1,yes,press\r\n")
                                  << name + "it has no column \"reaction_ms\".";
        // The length is given because the bytes contain zeros: without it the array would end at
        // the first one.
        QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << name + "it has no run-log header.";
        QTest::newRow("binary garbage") << QByteArray("\x01\x9c,\xff\r\n\x02\r\n\x7f\x80\x81", 13) << name + "it has no run-log header.";
        QTest::newRow("a display check's timing")
            << QByteArray("check_start,method,compositor,refresh_mean_ms\r\n2027-01-04T08:00:00,x,y,16.7\r\n")
            << name + "it has no run-log header.";
        QTest::newRow("shown") << QByteArray("record,shown,response,reaction_ms\r\n1,yes,press,5\r\n2,maybe,press,5\r\n")
                               << name + "line 3 has \"maybe\" in the column \"shown\".";
        // The column holds whole milliseconds, so a fraction is refused instead of being rounded.
        QTest::newRow("time") << QByteArray("record,shown,response,reaction_ms\r\n1,yes,press,0.5\r\n")
                              << name + "line 2 has \"0.5\" in the column \"reaction_ms\".";
        QTest::newRow("negative time") << QByteArray("record,shown,response,reaction_ms\r\n1,yes,press,-5\r\n")
                                       << name + "line 2 has \"-5\" in the column \"reaction_ms\".";
        // This is the largest value a qint64 holds, so it converts without an error and has to be
        // refused for its size.
        QTest::newRow("beyond any run") << QByteArray("record,shown,response,reaction_ms\r\n1,yes,press,9223372036854775807\r\n")
                                        << name + "line 2 has \"9223372036854775807\" in the column \"reaction_ms\".";
        // Either column could be the one meant.
        QTest::newRow("label twice") << QByteArray("record,label,shown,response,reaction_ms,label\r\n1,a,yes,press,5,b\r\n")
                                     << name + "it has two columns named \"label\".";
        QTest::newRow("reaction_ms twice") << QByteArray("record,shown,response,reaction_ms,reaction_ms\r\n1,yes,press,5,900\r\n")
                                           << name + "it has two columns named \"reaction_ms\".";
    }
    void notALogIsNamed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QCOMPARE(runresults::parseLog(bytes, QStringLiteral("notes.csv")).error, error);
    }

    void macintoshLogGivesItsFigures()
    {
        // The known log with CR alone for its line ends (the CR LF inside the
        // bird's label too): the same figures, read from a file in pieces.
        QByteArray bytes = knownlog::bytes();
        // Changes every line end in the file, and also the one inside the bird's label, which the
        // last check therefore expects as a bare CR.
        bytes.replace("\r\n", "\r");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("demo_2026-12-16_101502.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing writes out what the file still buffers, so it has to come before readLog opens
        // the same path.
        file.close();
        const runresults::Read read = runresults::readLog(path);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.log.visits.size(), 11);
        const Results r = runresults::summarize(read.log, 100);
        const Results known = runresults::summarize(knownLog(), 100);
        QCOMPARE(r.shown, known.shown);
        QCOMPARE(figures(r.all), figures(known.all));
        QCOMPARE(r.labels[2].label, QStringLiteral("bird, \"tit\"\rblue"));
    }

    void fileThatCannotBeReadIsNamed()
    {
        QTemporaryDir dir;
        // The message gives only the file's name, not the folder it was looked for in.
        QCOMPARE(runresults::readLog(dir.filePath(QStringLiteral("gone.csv"))).error,
                 QStringLiteral("Error opening results file gone.csv!"));
        // A folder exists but cannot be opened as a file, so it must give the same error as a
        // missing one. Its name is made up anew for each run of the test, so the expected text is
        // built from the path.
        QCOMPARE(runresults::readLog(dir.path()).error,
                 QStringLiteral("Error opening results file %1!").arg(QFileInfo(dir.path()).fileName()));
    }
};
FLICKMARROW_TEST(TestRunResults)

#include "test_runresults.moc"
