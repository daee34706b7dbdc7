// Tests of merging run logs: union of columns, refused files, read back by pandas.
#include "common/atomicfile.h"
#include "common/tsanannotations.h"
#include "support/appfixture.h"
#include "support/python.h"
#include "support/testmain.h"
#include "results/logreader.h"
#include "results/mergelogs.h"
#include "results/runresults.h"
#include "testrun/runlog.h"

#include <QAction>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
// A file that cannot be opened gives a text of its own, so a missing file does not compare equal
// to an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Replaces the file's whole content. The folder has to exist already, and the bytes are flushed
// when f goes out of scope, so the next step can read them.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed check here is recorded against the running test but returns from this helper alone;
    // the test goes on after the call.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Two logs whose columns differ: the second has two more, one of them
// before the others, and lacks one of the first's.
const QByteArray kFirst = "run_start,record,label,file,shown,response,reaction_ms\r\n"
                          "2026-12-16T10:15:02.120+01:00,10,\"cat, \"\"tabby\"\"\",/p/a.jpg,yes,press,523\r\n"
                          "2026-12-16T10:15:02.120+01:00,20,\"two\r\nlines\",/p/b.jpg,no,none,\r\n";
// The lines end with LF where kFirst has CRLF, so merging the two also shows that the table gets
// one kind of line end. The column lacking is reaction_ms, whose cell has to come out empty.
const QByteArray kSecond = "position,run_start,record,label,file,shown,response,host\n"
                           "7,2026-12-16T11:00:00.000+01:00,30,M\xc3\xb6we,/p/c.jpg,yes,end,lab-pc2\n";
} // namespace

// Most tests hand merge() bytes in memory and check the table, the counts and the reasons it
// returns. The two that use the menu put real files on disk and queue the dialogs' answers before
// triggering the action, then read the status line and the files. kFirst and kSecond are the logs
// shared by nearly all of them.
class TestMergeLogs : public QObject {
    Q_OBJECT
private slots:
    // The first log's columns lead in their own order and a later log's new ones are appended as
    // met. So position, the first column of kSecond, lands after reaction_ms, and the b.csv row
    // ends "end,,7,lab-pc2": no reaction time, then position 7, then the host.
    void unionOfColumnsInAStableOrder()
    {
        const mergelogs::Merged merged = mergelogs::merge({{"a.csv", kFirst}, {"b.csv", kSecond}});
        QVERIFY(merged.ok());
        // Two lines of a.csv and one of b.csv; the line break inside the quoted label does not
        // make another line.
        QCOMPARE(merged.lines, 3);
        QCOMPARE(merged.bytes,
                 QByteArray("log_file,run_start,record,label,file,shown,response,reaction_ms,position,host\r\n"
                            "a.csv,2026-12-16T10:15:02.120+01:00,10,\"cat, \"\"tabby\"\"\",/p/a.jpg,yes,press,523,,\r\n"
                            "a.csv,2026-12-16T10:15:02.120+01:00,20,\"two\r\nlines\",/p/b.jpg,no,none,,,\r\n"
                            "b.csv,2026-12-16T11:00:00.000+01:00,30,M\xc3\xb6we,/p/c.jpg,yes,end,,7,lab-pc2\r\n"));
    }

    // A log of the columns before gap_ms and one of today's, in either
    // order: one table of every column, the old log's new cells empty, and
    // the results read from it as from each log.
    void oldAndNewLogsMerge_data()
    {
        QTest::addColumn<bool>("oldFirst");
        QTest::newRow("old first") << true;
        QTest::newRow("new first") << false;
    }
    void oldAndNewLogsMerge()
    {
        QFETCH(bool, oldFirst);
        QByteArray header = runlog::header();
        // The older header is made by cutting today's at gap_ms, so this relies on the newer
        // columns standing together at the header's end. The row written below it by hand must
        // keep one cell for each column left, as a line with too many cells is passed over instead
        // of merged.
        const qsizetype newColumnsAt = header.indexOf(",gap_ms");
        QVERIFY(newColumnsAt > 0);
        const QByteArray oldLog = header.left(newColumnsAt) + "\r\n"
                                  + "2026-12-16T10:15:02.120+01:00,1,cat,/p/a.jpg,yes,press,0.400,400,0,400,no,paint,,0,,"
                                    "unknown,0,400000,lab-pc1,1,,P01,no,no\r\n";
        runevents::Visit judged;
        judged.record = QStringLiteral("1");
        judged.label = QStringLiteral("cat");
        judged.shown = true;
        judged.response = runevents::Response::Press;
        judged.reactionText = QStringLiteral("0.300");
        judged.responseKey = QStringLiteral("F");
        judged.correct = false;
        // In microseconds: 750250 is written to the log as 750.250 in gap_ms, which is checked
        // below.
        judged.gapUs = 750'250;
        // Starts as a copy, then drops what a timeout has no value for: the time, the key and the
        // judgement. With correct reset, the visit counts neither as correct nor as incorrect in
        // the results.
        runevents::Visit timedOut = judged;
        timedOut.record = QStringLiteral("2");
        timedOut.response = runevents::Response::Timeout;
        timedOut.reactionText.clear();
        timedOut.responseKey.clear();
        timedOut.correct.reset();
        const QString start = QStringLiteral("2026-12-17T09:00:00.000+01:00");
        // Both lines carry the same start and so belong to one run. Together with the old log's
        // single line that makes three lines but two runs.
        const QByteArray newLog = runlog::header() + runlog::line(start, judged, QStringLiteral("lab-pc1"), QStringLiteral("P02"))
                                  + runlog::line(start, timedOut, QStringLiteral("lab-pc1"), QStringLiteral("P02"));
        const mergelogs::Log oldOne{QStringLiteral("demo_P01_lab-pc1_2026-12-16_101502.csv"), oldLog};
        const mergelogs::Log newOne{QStringLiteral("demo_P02_lab-pc1_2026-12-17_090000.csv"), newLog};
        const mergelogs::Merged merged = mergelogs::merge(oldFirst ? QList<mergelogs::Log>{oldOne, newOne}
                                                                   : QList<mergelogs::Log>{newOne, oldOne});
        QVERIFY2(merged.ok(), qPrintable(merged.reason));
        QCOMPARE(merged.lines, 3);
        // Every column of today's log, in its order, whichever came first.
        const QString today = QString::fromUtf8(runlog::header()).trimmed();
        // The order comes out the same both ways because the old header is a prefix of today's:
        // merged first, it is extended by the newer columns; merged second, it adds nothing.
        QCOMPARE(merged.columns, QStringList{mergelogs::sourceColumn()} + today.split(QLatin1Char(',')));

        const logreader::Parsed table = logreader::parse(merged.bytes);
        QVERIFY(table.ok());
        QCOMPARE(table.table.rows.size(), 3);
        // Finds the cell by its column's name, so the checks below hold wherever the merge puts
        // the column.
        const auto cell = [&table](int row, const char* column) {
            return table.table.rows[row][table.table.column(QString::fromLatin1(column))];
        };
        // Rows follow the order of the logs. With the old log first its line is row 0 and the new
        // ones are rows 1 and 2; otherwise the new ones are rows 0 and 1 and the old one is row 2.
        const int old = oldFirst ? 0 : 2;
        const int first = oldFirst ? 1 : 0;
        QCOMPARE(cell(old, "reaction_ms"), QStringLiteral("400"));
        for (const char* column : {"gap_ms", "early_presses", "response_key", "correct", "offset_us", "marker_us"})
            QVERIFY2(cell(old, column).isEmpty(), column);
        QCOMPARE(cell(first, "gap_ms"), QStringLiteral("750.250"));
        QCOMPARE(cell(first, "response_key"), QStringLiteral("F"));
        QCOMPARE(cell(first, "correct"), QStringLiteral("no"));
        QCOMPARE(cell(first + 1, "response"), QStringLiteral("timeout"));

        const runresults::Read read = runresults::parseLog(merged.bytes, QStringLiteral("merged.csv"));
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.log.runs.size(), 2);
        const runresults::Results results = runresults::summarize(read.log, 100);
        // The two presses took 400 ms and 300 ms, so the mean is (400 + 300) / 2 = 350. The
        // timeout has no time and enters neither n nor the mean. The one incorrect answer is the
        // new log's press, since the old log has no correct column to judge by.
        QCOMPARE(results.all.n, 2);
        QCOMPARE(*results.all.mean, 350.0);
        QCOMPARE(results.all.correct, 0);
        QCOMPARE(results.all.incorrect, 1);
        QCOMPARE(results.all.timeouts, 1);
    }

    // A folder's files that are not run logs, tables merged before and
    // second logs of a run already taken are passed over, and each is said
    // by its kind; the runs' lines go in once.
    void folderPassesOverWhatIsNoLogAndRunsTaken()
    {
        const QByteArray timing = "check_start,method,compositor,refresh_mean_ms\r\n2027-01-04T08:00:00.000+01:00,x,y,16.7\r\n";
        // A table merged before is made by merge() itself, so it has the log_file column by which
        // such tables are told from logs.
        const QByteArray table = mergelogs::merge({{"demo_2026-12-16_101502.csv", kFirst}}).bytes;
        QVERIFY(!table.isEmpty());
        // The third member, true here, lets a file that is no log be passed over. The same kinds
        // of file given without it make merge() refuse everything, as refusesWhatIsNotALog checks.
        // Three entries hold the very same bytes: the "(1)" copy is a repeat of the first, while
        // the name beginning with other_ counts as a run of its own.
        const mergelogs::Merged merged = mergelogs::merge({{"demo_2026-12-16_101502.csv", kFirst, true},
                                                           {"demo_2026-12-16_101502 (1).csv", kFirst, true},
                                                           {"display-timing-20270104-080000.csv", timing, true},
                                                           {"merged_results.csv", table, true},
                                                           // Another list started in the same second.
                                                           {"other_2026-12-16_101502.csv", kFirst, true},
                                                           {"z.csv", kSecond, true}});
        QVERIFY(merged.ok());
        // Two lines each from the demo and the other log, and one from z.csv.
        QCOMPARE(merged.lines, 5);
        // One flag for each log given, in the order given. The log and sameAs numbers checked
        // below are indexes into that same list.
        QCOMPARE(merged.taken, QList<bool>({true, false, false, false, true, true}));
        QCOMPARE(merged.skippedLogs.size(), 3);
        QCOMPARE(merged.skippedLogs[0].log, 1);
        QVERIFY(merged.skippedLogs[0].why == mergelogs::Skip::SameRun);
        QCOMPARE(merged.skippedLogs[0].sameAs, 0);
        QCOMPARE(merged.skippedLogs[1].log, 2);
        QVERIFY(merged.skippedLogs[1].why == mergelogs::Skip::NotALog);
        QCOMPARE(merged.skippedLogs[2].log, 3);
        QVERIFY(merged.skippedLogs[2].why == mergelogs::Skip::MergedTable);
        QStringList sources;
        for (const QStringList& row : logreader::parse(merged.bytes).table.rows)
            sources << row.first();
        QCOMPARE(sources, QStringList({"demo_2026-12-16_101502.csv", "demo_2026-12-16_101502.csv",
                                       "other_2026-12-16_101502.csv", "other_2026-12-16_101502.csv", "z.csv"}));
        QCOMPARE(merged.bytes.left(merged.bytes.indexOf('\r')),
                 QByteArray("log_file,run_start,record,label,file,shown,response,reaction_ms,position,host"));

        // A second log of a run is passed over among files chosen too.
        const mergelogs::Merged chosen = mergelogs::merge({{"a.csv", kFirst}, {"copy.csv", kFirst}});
        QVERIFY(chosen.ok());
        // Two and not four: the second file's lines are left out, although nothing in these names
        // tells which run they hold.
        QCOMPARE(chosen.lines, 2);
        QCOMPARE(chosen.skippedLogs.size(), 1);
        QVERIFY(chosen.skippedLogs[0].why == mergelogs::Skip::SameRun);
    }

    // A log's lines that are not whole are passed over and counted; its
    // whole lines are merged.
    void linesNotWholeAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("a line cut short") << QByteArray(kFirst + "2026,30,c") << "line 5 is cut off where the file ends";
        QTest::newRow("a line longer than the header")
            << QByteArray(kFirst + "2026,30,c,/p/c.jpg,yes,press,1,extra\r\n") << "line 5 has 8 cells, not 7";
        QTest::newRow("a quoted cell never closed") << QByteArray(kFirst + "2026,30,\"open,/p/c.jpg,yes,press,1\r\n")
                                                    << "a quoted cell that begins on line 5 is never closed";
    }
    void linesNotWholeAreSkipped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        QByteArray second = kSecond;
        second.replace("7,2026", "7,2027"); // a run of its own
        const mergelogs::Merged merged = mergelogs::merge({{"a.csv", kSecond}, {"bad.csv", bytes}, {"b.csv", second}});
        QVERIFY(merged.ok());
        // One line from each copy of kSecond and the two whole lines of bad.csv. The changed year
        // matters here: with equal bytes b.csv would be passed over as a repeat of a.csv's run.
        QCOMPARE(merged.lines, 4);
        // The line end in the search text ties the match to the start of a row, so this counts
        // bad.csv's rows and not other places where the name might stand.
        QCOMPARE(merged.bytes.count("\r\nbad.csv,"), 2);
        QCOMPARE(merged.linesSkipped, 1);
        // There is one entry for each log, so index 1 is bad.csv, and the entries of its two
        // neighbours must be empty.
        QCOMPARE(logreader::skippedWhy(merged.skippedLines[1]), why);
        QVERIFY(!merged.skippedLines[0].any() && !merged.skippedLines[2].any());
    }

    void refusesWhatIsNotALog_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // Read by the results window's own rule, which says what is wrong.
        const QString notALog = QStringLiteral("is not a run log");
        // Semicolons do not separate cells in a log, so the quoted "Image" is followed directly by
        // ";", which is the text complained of.
        QTest::newRow("a list file") << QByteArray("\"Image\";\"Label\";\"Filename\";\"Reaction time\"\r\n1;\"\";\"a.jpg\";\"\"\r\n")
                                     << notALog + ": line 1 has text after a quoted cell";
        // The column left out is response. reaction_ms is present here but is not a key column:
        // kSecond does without it and is still a log.
        QTest::newRow("a key column missing")
            << QByteArray("run_start,record,label,file,shown,reaction_ms\r\nx,1,a,b,yes,5\r\n") << notALog;
        QTest::newRow("empty") << QByteArray() << notALog + ": the file is empty";
        QTest::newRow("a display check's timing")
            << QByteArray("check_start,method,compositor,refresh_mean_ms\r\n2027-01-04T08:00:00.000+01:00,x,y,16.7\r\n")
            << notALog;
        // Its lines are in their logs already.
        QTest::newRow("a merged table") << mergelogs::merge({{"c.csv", kFirst}}).bytes
                                        << "is a table merged before (it has the column \"log_file\"), not a run log";
        // Either column could be the one meant.
        QTest::newRow("label twice")
            << QByteArray("run_start,record,label,file,shown,response,label\r\nx,1,a,b,yes,press,c\r\n")
            << "has two columns named \"label\"";
        QTest::newRow("reaction_ms twice")
            << QByteArray("run_start,record,label,file,shown,response,reaction_ms,reaction_ms\r\nx,1,a,b,yes,press,5,9\r\n")
            << "has two columns named \"reaction_ms\"";
        // The byte E9 alone is not valid UTF-8 and is read as an e with an acute accent. The empty
        // reason tells the test that this file has to be accepted.
        QTest::newRow("Windows-1252, as a spreadsheet saves it, is a log")
            << QByteArray("run_start,record,label,file,shown,response\r\nx,1,caf\xe9,b,yes,press\r\n") << QString();
    }
    void refusesWhatIsNotALog()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // The file under test stands between two good logs, so a refusal must name index 1 and
        // must also discard what a.csv had already given.
        const mergelogs::Merged merged = mergelogs::merge({{"a.csv", kFirst}, {"bad.csv", bytes}, {"b.csv", kSecond}});
        if (reason.isEmpty()) {
            QCOMPARE(merged.refused, -1);
            QVERIFY(QString::fromUtf8(merged.bytes).contains(QStringLiteral("caf\u00e9")));
            return;
        }
        QCOMPARE(merged.refused, 1);
        QCOMPARE(merged.reason, reason);
        QVERIFY(merged.bytes.isEmpty());
    }

    void macintoshLineEndsMergeAsLines()
    {
        // A log saved with CR alone ending its lines: its lines merged, and
        // no column made of its data.
        QByteArray mac = kFirst;
        // The order matters: the first replacement also changes the break inside the quoted label,
        // and the second puts that one back, so the cell holds the same bytes as in kFirst.
        mac.replace("\r\n", "\r");
        mac.replace("two\rlines", "two\r\nlines"); // a line break inside a cell stays
        const mergelogs::Merged merged = mergelogs::merge({{"mac.csv", mac}, {"b.csv", kSecond}});
        QVERIFY(merged.ok());
        QCOMPARE(merged.lines, 3);
        // The same log under the same name, as the name is written into each row's log_file cell
        // and the two tables are compared byte for byte.
        const mergelogs::Merged plain = mergelogs::merge({{"mac.csv", kFirst}, {"b.csv", kSecond}});
        QCOMPARE(merged.bytes, plain.bytes);
    }

    void fromTheMenuAndReadByPandas()
    {
        AppFixture app;
        app.create();
        QCOMPARE(app.main().MergeResults1->text(), QStringLiteral("&Merge Results..."));
        QVERIFY(app.main().File1->actions().contains(app.main().MergeResults1));

        // Logs the run log wrote, and one of other columns, in one folder.
        const QString folder = app.path(QStringLiteral("results"));
        RunLog log(folder, QStringLiteral("lab-pc1"));
        runevents::Visit visit;
        visit.record = QStringLiteral("10");
        visit.label = QStringLiteral("a, \"b\"");
        visit.file = QStringLiteral("/p/a.jpg");
        visit.shown = true;
        visit.response = runevents::Response::Press;
        // The digits after the point are a count of milliseconds, not a decimal fraction: 1.5 is 1
        // s and 5 ms, which pandas later reads from reaction_ms as 1005.
        visit.reactionText = QStringLiteral("1.5");
        // A random order's position and seed, and a participant code, stay.
        visit.position = 1;
        visit.orderSeed = 42;
        // Set before the runs start, since the code appears both in the names of the log files and
        // in their participant cells.
        log.setParticipant(QStringLiteral("P1"));
        const QDateTime start(QDate(2026, 12, 16), QTime(10, 15, 2));
        // Both runs start in the same second and differ in their list, which gives two files, and
        // both must be merged: a shared start alone does not make one a repeat of the other.
        for (const char* list : {"/l/one.csv", "/l/two.csv"}) {
            log.runStarted(start, QString::fromLatin1(list));
            log.visitEnded(visit);
            log.runEnded();
        }
        writeAll(QDir(folder).filePath(QStringLiteral("z_other.csv")), kSecond);
        // What else a results folder comes to hold: a display check's
        // timing, a table merged before, a log copied.
        writeAll(QDir(folder).filePath(QStringLiteral("display-timing-20270104-080000.csv")),
                 "check_start,method,compositor,refresh_mean_ms\r\n2027-01-04T08:00:00.000+01:00,x,y,16.7\r\n");
        writeAll(QDir(folder).filePath(QStringLiteral("merged_results.csv")), mergelogs::merge({{"b.csv", kSecond}}).bytes);
        writeAll(QDir(folder).filePath(QStringLiteral("zz_copy.csv")), kSecond);

        const QString target = app.path(QStringLiteral("merged.csv"));
        // Answers are queued before the trigger, as the action asks for both dialogs while it
        // runs. A folder as the answer stands for all the files in it.
        app.dialogs.openAnswers << QStringList{folder};
        app.dialogs.saveAnswers << target;
        app.main().MergeResults1->trigger();
        QCOMPARE(app.main().statusText(),
                 QStringLiteral("3 lines of 3 run logs merged into %1; 3 files skipped: display-timing-20270104-080000.csv "
                                "is not a run log, merged_results.csv is a table merged before, zz_copy.csv repeats the run "
                                "of z_other.csv.")
                     .arg(target));
        QCOMPARE(app.dialogs.openRequests.last().directory, folder);
        // The table is not offered a place among the logs.
        const QString saveIn = QFileInfo(app.dialogs.saveRequests.last().directory).canonicalFilePath();
        // canonicalFilePath() is empty for a path that does not exist, and an empty path would
        // pass the next check without proving anything.
        QVERIFY(!saveIn.isEmpty());
        // The slashes added to both sides make the results folder itself count as inside, while a
        // neighbour whose name merely begins alike, such as results2, does not.
        QVERIFY2(!(saveIn + '/').startsWith(QFileInfo(folder).canonicalFilePath() + '/'), qPrintable(saveIn));
        QVERIFY(app.dialogs.openRequests.last().multiple && app.dialogs.openRequests.last().orFolder);
        QVERIFY(app.dialogs.unexpected.isEmpty());

#ifdef FLICKMARROW_TSAN
        // Placed here so that the merge and its message are still checked in that build; the
        // reading by pandas alone is left out.
        QSKIP("starts a child process, which the ThreadSanitizer build cannot");
#endif
        const QString python = pythonWithPandas();
        if (python.isEmpty())
            QSKIP("pandas is not installed (python3-pandas)");
        const char* script = R"(
import sys
import pandas as pd
df = pd.read_csv(sys.argv[1])
print("|".join(df.columns))
print("|".join(df["log_file"]))
print("|".join(str(v) for v in df["reaction_ms"].tolist()))
print(repr(df["label"].iloc[0]), str(df["position"].dtype), repr(df["host"].iloc[2]))
print(df["position"].tolist(), df["order_seed"].tolist()[:2], df["participant"].tolist()[:2])
)";
        QProcess py;
        // With -c the arguments after the script begin at sys.argv[1], which is the merged table.
        py.start(python, {"-c", script, target});
        QVERIFY(py.waitForFinished(60'000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('\n');
        QCOMPARE(out.size(), 5);
        QVERIFY(out[0].startsWith(QStringLiteral("log_file|run_start|record|label|file|")));
        // position stands among the run log's own columns here, not at the end as in
        // unionOfColumnsInAStableOrder, because the first log merged already has it.
        QVERIFY(out[0].endsWith(QStringLiteral("|host|position|order_seed|participant|media_failed|ready_ahead|gap_ms|early_presses|response_key|correct|offset_us|marker_us")));
        QCOMPARE(out[1], QStringLiteral("one_P1_lab-pc1_2026-12-16_101502.csv|two_P1_lab-pc1_2026-12-16_101502.csv|z_other.csv"));
        // z_other.csv has no reaction_ms, so its cell is empty and pandas reads it as nan, which
        // turns the whole column into floats: 1005 prints as 1005.0. order_seed becomes 42.0 the
        // same way, while position has a value in each row and stays int64.
        QCOMPARE(out[2], QStringLiteral("1005.0|1005.0|nan"));
        QCOMPARE(out[3], QStringLiteral("'a, \"b\"' int64 'lab-pc2'"));
        QCOMPARE(out[4], QStringLiteral("[1, 1, 7] [42.0, 42.0] ['P1', 'P1']"));
    }

    void refusedOrUnwritableWritesNothing()
    {
        AppFixture app;
        app.create();
        const QString target = app.path(QStringLiteral("merged.csv"));
        const QString good = app.path(QStringLiteral("a.csv"));
        const QString list = app.path(QStringLiteral("list.csv"));
        writeAll(good, kFirst);
        writeAll(list, "\"Image\";\"Label\";\"Filename\";\"Reaction time\"\r\n");

        // A file that is not a log: named, and nothing asked or written.
        app.dialogs.openAnswers << QStringList{good, list};
        app.main().MergeResults1->trigger();
        QCOMPARE(app.main().statusText(), QStringLiteral("Error merging results: %1 is not a run log: line 1 has text after a quoted cell!").arg(list));
        // The refusal comes before the question of where to save, so the operator is not asked for
        // a name in vain.
        QVERIFY(app.dialogs.saveRequests.isEmpty());

        // A destination that cannot be written keeps what was there.
        writeAll(target, "old");
        app.dialogs.openAnswers << QStringList{good};
        app.dialogs.saveAnswers << target;
        app.dialogs.answers << true;
        {
            // Writes fail while this object lives. The braces end it before the merges further
            // down, which have to succeed.
            atomicfile::ScopedFailure failure;
            app.main().MergeResults1->trigger();
        }
        QCOMPARE(app.main().statusText(), QStringLiteral("Error saving merged results to %1!").arg(target));
        // The target exists, so overwriting was confirmed once, with the answer queued above. The
        // merges into one.csv and two.csv queue no such answer because those files are new.
        QCOMPARE(app.dialogs.questions.size(), 1);

        // One log of two lines, said as such.
        app.dialogs.openAnswers << QStringList{good};
        app.dialogs.saveAnswers << app.path(QStringLiteral("one.csv"));
        app.main().MergeResults1->trigger();
        QCOMPARE(app.main().statusText(),
                 QStringLiteral("2 lines of 1 run log merged into %1.").arg(app.path(QStringLiteral("one.csv"))));
        QCOMPARE(readAll(target), QByteArray("old"));

        // A log cut off inside its last line, chosen: its whole lines, and
        // the line passed over said.
        const QString cut = app.path(QStringLiteral("cut.csv"));
        writeAll(cut, kFirst + "2026-12-16T10:15:02.120+01:00,30,c");
        app.dialogs.openAnswers << QStringList{cut};
        app.dialogs.saveAnswers << app.path(QStringLiteral("two.csv"));
        app.main().MergeResults1->trigger();
        QCOMPARE(app.main().statusText(),
                 QStringLiteral("2 lines of 1 run log merged into %1; 1 line skipped: in cut.csv, line 5 is cut off where "
                                "the file ends.")
                     .arg(app.path(QStringLiteral("two.csv"))));

        // No to overwriting, and Cancel in either dialog: no message.
        app.main().setStatus(QStringLiteral("before"));
        app.dialogs.openAnswers << QStringList{good};
        app.dialogs.saveAnswers << target;
        app.dialogs.answers << false;
        app.main().MergeResults1->trigger();
        app.dialogs.openAnswers << QStringList{good};
        app.main().MergeResults1->trigger(); // the save dialog cancelled
        app.main().MergeResults1->trigger(); // the open dialog cancelled
        QCOMPARE(app.main().statusText(), QStringLiteral("before"));
        QCOMPARE(readAll(target), QByteArray("old"));

        // A folder without logs.
        const QString empty = app.path(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(empty));
        app.dialogs.openAnswers << QStringList{empty};
        app.main().MergeResults1->trigger();
        // With nothing in the folder the message ends here; the part about skipped files is added
        // when there were some, as in the next case.
        QCOMPARE(app.main().statusText(), QStringLiteral("No run logs in %1!").arg(empty));
        // A folder of a display check's timing only.
        writeAll(QDir(empty).filePath(QStringLiteral("display-timing-20270104-080000.csv")),
                 "check_start,method\r\n2027-01-04T08:00:00.000+01:00,x\r\n");
        app.dialogs.openAnswers << QStringList{empty};
        app.main().MergeResults1->trigger();
        QCOMPARE(app.main().statusText(),
                 QStringLiteral("No run logs in %1! 1 file skipped: display-timing-20270104-080000.csv is not a run log.").arg(empty));
    }

    // The merged table's folder is never the results folder nor in it,
    // where the documents folder is missing, or is the results folder.
    void savedOutsideTheResultsFolder()
    {
        // An empty home of its own, so that the result does not depend on the folders of whoever
        // runs the tests.
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // On Linux QStandardPaths takes the documents folder from user-dirs.dirs in the
        // configuration folder, and falls back to Documents under HOME. Both variables are moved,
        // or the user's own setting could still be found.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        // Compared in canonical form, as the temporary folder may be reached through a symbolic
        // link.
        const QString homePath = QFileInfo(home.path()).canonicalFilePath();
        const QString results = home.filePath(QStringLiteral("results"));
        QVERIFY(QDir().mkpath(results));
        QCOMPARE(mergelogs::saveFolder(results), homePath); // no Documents
        // With home itself as the results folder, home is ruled out too, and the answer is the
        // folder above it.
        QCOMPARE(QFileInfo(mergelogs::saveFolder(home.path())).canonicalFilePath(), QFileInfo(homePath + "/..").canonicalFilePath());
        const QString documents = home.filePath(QStringLiteral("Documents"));
        QVERIFY(QDir().mkpath(documents + "/results"));
        // Now that Documents exists and lies outside the results folder, it is preferred to home.
        QCOMPARE(mergelogs::saveFolder(results), QFileInfo(documents).canonicalFilePath());
        // Documents is the results folder here, so the choice moves up to home. In the next line
        // the results folder is merely inside Documents, which may then be used.
        QCOMPARE(mergelogs::saveFolder(documents), homePath);
        QCOMPARE(mergelogs::saveFolder(documents + "/results"), QFileInfo(documents).canonicalFilePath());
        // The environment belongs to the whole process, and the temporary home is removed when
        // this function ends, so the former values are put back.
        qputenv("HOME", oldHome);
        // A null value means the variable was not set before; it is removed again, as setting it
        // to an empty text would not be the same state.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }
};

// The test class is declared in this source file, so the moc file has to be included below it for
// the Q_OBJECT parts to be defined.
FLICKMARROW_TEST(TestMergeLogs)
#include "test_mergelogs.moc"
