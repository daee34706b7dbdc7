// Tests of the run log: one line per visit, quoting, names, failures, read by pandas.
#include "logvisits.h"
#include "runfixture.h"
#include "common/tsanannotations.h"
#include "support/appfixture.h"
#include "support/python.h"
#include "support/usersettings.h"
#include "support/testmain.h"
#include "settings/optionsform.h"
#include "testrun/runlog.h"
#include "testrun/runsidecar.h"
#include "app/versioninfo.h"
#include "presentation/presenter.h"
#include "results/logreader.h"
#include "results/resultsfolder.h"
#include "testrun/runorder.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QMenu>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

using runevents::Response;
using runevents::Visit;

namespace {
// A file that cannot be opened gives a marker text instead of empty bytes, so a comparison with an
// empty QByteArray tells an existing empty file from a missing one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Fills the fields that each visit has. The record number also serves as the row, and onset,
// onsetUs and responseUs stay unset, which the log shows as empty cells from onset_mode to
// response_us.
Visit visit(int record, const QString& label, const QString& file, bool shown, Response response,
            const QString& text, std::optional<qint64> onset, std::optional<qint64> responseMs, bool hit)
{
    Visit v;
    v.record = QString::number(record);
    v.row = record;
    v.label = label;
    v.file = file;
    v.shown = shown;
    v.response = response;
    v.reactionText = text;
    v.onsetMs = onset;
    v.responseMs = responseMs;
    v.bufferHit = hit;
    return v;
}

Visit readyAhead(Visit v)
{
    v.readyAhead = true;
    return v;
}

// Adds to a visit how its onset was taken. It works on its own copy, so calls can be nested around
// visit(). A frame or refresh time passed as nullopt becomes an empty cell, while a missed count
// of 0 is written as 0.
Visit withOnset(Visit v, presentation::Method method, std::optional<quint64> frame, int missed,
                std::optional<double> refreshMs, presentation::Vsync vsync, qint64 onsetUs, qint64 responseUs)
{
    presentation::Onset onset;
    onset.method = method;
    onset.frame = frame;
    onset.framesMissed = missed;
    onset.refreshMs = refreshMs;
    onset.vsync = vsync;
    v.onset = onset;
    v.onsetUs = onsetUs;
    v.responseUs = responseUs;
    return v;
}

Visit withMediaFailed(Visit v)
{
    v.mediaFailed = true;
    return v;
}

// The lines from the start of a log that end in CR LF, and what follows the
// last of them.
struct Split {
    QList<QByteArray> lines;
    QByteArray rest;
};
// Splits at CR LF without regard to quotation marks, so it suits only logs whose cells hold no CR
// LF of their own. For the bytes a CR LF b it gives one line, a with its CR LF, and the rest b.
Split completeLines(const QByteArray& bytes)
{
    Split split;
    qsizetype from = 0;
    // Each search begins two bytes after the last CR LF found, and the loop ends when indexOf
    // gives -1. The line end stays part of the line, so lines can be compared directly with what
    // runlog::line returns.
    for (qsizetype end; (end = bytes.indexOf("\r\n", from)) >= 0; from = end + 2)
        split.lines << bytes.mid(from, end + 2 - from);
    // When the bytes end in CR LF this is empty, which is how the tests recognise a log without a
    // torn last line.
    split.rest = bytes.mid(from);
    return split;
}

// A line as the child process writes it, on this computer.
QByteArray numberedLine(int n)
{
    // The host cell comes from the same call on both sides, so the comparison holds on whatever
    // computer the tests run.
    return runlog::line(runlog::isoTime(logvisits::start()), logvisits::numbered(n), runlog::hostName());
}

// Path of the writer program, set by the build. Its first argument is the folder for the log and
// its second the mode: limit, sweep, step or free, the first two followed by sizes in bytes.
const QString kWriter = QStringLiteral(FLICKMARROW_LOGWRITER);

} // namespace

// Clang 14's ThreadSanitizer runtime fails its own check when Qt starts a
// child process, so tests that start one run in the other builds only.
#ifdef FLICKMARROW_TSAN
#define SKIP_WHEN_NO_CHILD_PROCESS() QSKIP("starts a child process, which this ThreadSanitizer build cannot")
#else
// Expands to an expression without effect, so the semicolon after the macro completes a statement
// in both builds. QSKIP returns from the function it stands in, so the macro belongs in the test
// function itself, before any child is started.
#define SKIP_WHEN_NO_CHILD_PROCESS() static_cast<void>(0)
#endif

class TestRunLog : public QObject {
    Q_OBJECT
private slots:
    void writesEachVisitAsItEnds()
    {
        QTemporaryDir dir;
        RunLog log(dir.filePath(QStringLiteral("results")), QStringLiteral("lab-pc1"));
        QCOMPARE(log.summary(), QString());
        log.runStarted(logvisits::start(), QStringLiteral("/lists/demo.csv"));
        const QString file = dir.filePath(QStringLiteral("results/demo_lab-pc1_2026-12-16_101502.csv"));
        QCOMPARE(log.filePath(), file);

        const QByteArray start = "2026-12-16T10:15:02.120+01:00,";
        QByteArray expected = "run_start,record,label,file,shown,response,reaction_text,reaction_ms,onset_ms,response_ms,"
                              "buffer_hit,onset_mode,frame,frames_missed,refresh_ms,vsync,onset_us,response_us,host,position,order_seed,"
                              "participant,media_failed,ready_ahead,gap_ms,early_presses,response_key,correct,offset_us,marker_us\r\n";
        QCOMPARE(readAll(file), expected);
        const QList<QPair<Visit, QByteArray>> visits = {
            {visit(1, QStringLiteral("cat, \"tabby\""), QStringLiteral("/lists/cat.jpg"), true, Response::Press,
                   QStringLiteral("1.235"), 0, 1235, false),
             "1,\"cat, \"\"tabby\"\"\",/lists/cat.jpg,yes,press,1.235,1235,0,1235,no,,,,,,,,lab-pc1,,,,no,no,,0,,,,\r\n"},
            // Could not be presented: no onset, no time.
            {visit(2, QStringLiteral("dog"), QStringLiteral("/lists/gone, really.jpg"), false, Response::None,
                   QString(), std::nullopt, 1240, false),
             "2,dog,\"/lists/gone, really.jpg\",no,none,,,,1240,no,,,,,,,,lab-pc1,,,,no,no,,0,,,,\r\n"},
            // Restart writes no time.
            {visit(3, QStringLiteral("two\nlines\r\n"), QStringLiteral("/lists/bird.jpg"), true, Response::Restart,
                   QString(), 1240, 2500, true),
             "3,\"two\nlines\r\n\",/lists/bird.jpg,yes,restart,,,1240,2500,yes,,,,,,,,lab-pc1,,,,no,no,,0,,,,\r\n"},
            // Decoded ahead and held: ready before the record came.
            {readyAhead(visit(1, QStringLiteral("cat, \"tabby\""), QStringLiteral("/lists/cat.jpg"), true,
                              Response::Press, QStringLiteral("1:0.999"), 2510, 63510, true)),
             "1,\"cat, \"\"tabby\"\"\",/lists/cat.jpg,yes,press,1:0.999,60999,2510,63510,yes,,,,,,,,lab-pc1,,,,no,yes,,0,,,,\r\n"},
            {visit(2, QStringLiteral("Möwe ☂"), QStringLiteral("/lists/möwe.jpg"), true, Response::End,
                   QStringLiteral("1.5"), 63600, 64605, false),
             "2,M\xc3\xb6we \xe2\x98\x82,/lists/m\xc3\xb6we.jpg,yes,end,1.5,1005,63600,64605,no,,,,,,,,lab-pc1,,,,no,no,,0,,,,\r\n"},
            {visit(3, QString(), QStringLiteral("/lists/bird.jpg"), true, Response::Close, QStringLiteral("0.749"),
                   64700, 65449, true),
             "3,,/lists/bird.jpg,yes,close,0.749,749,64700,65449,yes,,,,,,,,lab-pc1,,,,no,no,,0,,,,\r\n"},
            // How the onset was taken: a presented frame, and paint and flush.
            {withOnset(visit(4, QStringLiteral("x"), QStringLiteral("/lists/x.jpg"), true, Response::Press,
                             QStringLiteral("0.400"), 65000, 65400, false),
                       presentation::Method::Present, 1234, 1, 16.6667, presentation::Vsync::Yes, 65'000'123, 65'400'456),
             "4,x,/lists/x.jpg,yes,press,0.400,400,65000,65400,no,present,1234,1,16.667,yes,65000123,65400456,lab-pc1,,,,no,no,,0,,,,\r\n"},
            {withOnset(visit(5, QStringLiteral("y"), QStringLiteral("/lists/y.jpg"), true, Response::Press,
                             QStringLiteral("0.1"), 66000, 66001, false),
                       presentation::Method::Paint, std::nullopt, 0, std::nullopt, presentation::Vsync::Unknown,
                       66'000'999, 66'001'000),
             "5,y,/lists/y.jpg,yes,press,0.1,1,66000,66001,no,paint,,0,,unknown,66000999,66001000,lab-pc1,,,,no,no,,0,,,,\r\n"},
            // The media file due here could not be played; the picture was shown.
            {withMediaFailed(visit(6, QStringLiteral("z"), QStringLiteral("/lists/z.jpg"), true, Response::Press,
                                   QStringLiteral("0.250"), 67000, 67250, false)),
             "6,z,/lists/z.jpg,yes,press,0.250,250,67000,67250,no,,,,,,,,lab-pc1,,,,yes,no,,0,,,,\r\n"},
        };
        for (const auto& [v, line] : visits) {
            log.visitEnded(v);
            // On disk the moment visitEnded returns, before the run goes on.
            expected += start + line;
            QCOMPARE(readAll(file), expected);
        }
        log.runEnded();
        QCOMPARE(readAll(file), expected);
        QVERIFY(!log.failed());
        QCOMPARE(log.summary(), QStringLiteral("Results saved to demo_lab-pc1_2026-12-16_101502.csv."));
    }

    // Statistics tools split a line at every comma and end it at any line
    // end outside quotation marks, CR alone included.
    void quotesCellsAsCsvReadersNeed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("cell");
        QTest::newRow("plain, blanks and semicolons") << "a b; c" << QByteArray("a b; c");
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("comma") << "a,b" << QByteArray("\"a,b\"");
        QTest::newRow("lone CR") << "a\rb" << QByteArray("\"a\rb\"");
        QTest::newRow("lone LF") << "a\nb" << QByteArray("\"a\nb\"");
        // Marks inside the text are doubled and one pair goes around the whole cell, so "x" y
        // begins with three marks: the outer one and the doubled first one.
        QTest::newRow("quotation marks") << "\"x\" y" << QByteArray("\"\"\"x\"\" y\"");
        // One mark becomes four: the doubled mark between the two outer ones.
        QTest::newRow("a lone quotation mark") << "\"" << QByteArray("\"\"\"\"");
    }
    void quotesCellsAsCsvReadersNeed()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, cell);
        // The label and the file name go through the same rule.
        Visit v = logvisits::numbered(1);
        v.label = text;
        v.file = text;
        // The start time is a plain S here, as line() writes the text it is given and the test is
        // about the cells after it.
        const QByteArray line = runlog::line(QStringLiteral("S"), v);
        const QByteArray expected = "S,1," + cell + "," + cell + ",";
        // Only the start of the line is compared, so the later cells of the visit do not matter.
        // The comma at the end of the expected text proves that the second cell stops where it
        // should; the empty text, for example, must give S,1,,, and no quotation marks.
        QVERIFY2(line.startsWith(expected), line.constData());
    }

    void namesFilesAndNeverOverwrites()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("results"));
        QVERIFY(QDir().mkpath(folder));
        QFile other(folder + QStringLiteral("/demo_2026-12-16_101502-2.csv"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("keep me");
        other.close();

        RunLog log(folder, QString());
        QStringList files;
        // Three runs in the same second, one more a second later.
        for (int i = 0; i < 3; ++i) {
            log.runStarted(logvisits::start(), QStringLiteral("/lists/demo.csv"));
            log.visitEnded(logvisits::numbered(i + 1));
            log.runEnded();
            QVERIFY(!log.failed());
            files << QFileInfo(log.filePath()).fileName();
            QCOMPARE(readAll(log.filePath()).count("\r\n"), 2);
        }
        QCOMPARE(files, (QStringList{"demo_2026-12-16_101502.csv", "demo_2026-12-16_101502-3.csv",
                                     "demo_2026-12-16_101502-4.csv"}));
        QCOMPARE(readAll(other.fileName()), QByteArray("keep me"));

        QCOMPARE(runlog::fileName(QString(), logvisits::start()), QStringLiteral("untitled_2026-12-16_101502.csv"));
        // Every line has all twenty-four cells, whatever is empty.
        QCOMPARE(runlog::line(QString(), Visit{}), QByteArray(",,,,no,none,,,,,no,,,,,,,,,,,,no,no,,0,,,,\r\n"));
        QCOMPARE(runlog::fileName(QStringLiteral("/a/b/my.list.txt"), logvisits::start().addSecs(1)),
                 QStringLiteral("my.list_2026-12-16_101503.csv"));
        // West of UTC, and an offset that is not a whole hour.
        const QDateTime west(QDate(2026, 1, 2), QTime(3, 4, 5, 6), QTimeZone(-(3 * 3600 + 30 * 60)));
        QCOMPARE(runlog::isoTime(west), QStringLiteral("2026-01-02T03:04:05.006-03:30"));
        QCOMPARE(runlog::isoTime(QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59, 999), Qt::UTC)),
                 QStringLiteral("2026-07-01T23:59:59.999+00:00"));
    }

    void longListNamesFit_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("graphemeUnits"); // UTF-16 units of each character of the name
        QTest::newRow("250 letters") << QString(250, QLatin1Char('a')) << 1;
        QTest::newRow("two-byte letters") << QString(120, QChar(0x00e9)) << 1;
        QTest::newRow("three-byte signs") << QString(80, QChar(0x2602)) << 1;
        QTest::newRow("four-byte emoji") << QStringLiteral("\U0001F426").repeated(60) << 2;
        QTest::newRow("letters with a combining accent") << QStringLiteral("e\u0301").repeated(120) << 2;
        QTest::newRow("short name") << QStringLiteral("demo") << 1;
    }
    void longListNamesFit()
    {
        QFETCH(QString, base);
        QFETCH(int, graphemeUnits);
        const QString list = QStringLiteral("/lists/") + base + QStringLiteral(".csv");
        const QString first = runlog::fileName(list, logvisits::start());
        const QString last = runlog::fileName(list, logvisits::start(), runlog::kMaxAttempts);
        QVERIFY(first.toUtf8().size() <= runlog::kNameMax);
        QVERIFY(last.toUtf8().size() <= runlog::kNameMax);
        QVERIFY(first.endsWith(QStringLiteral("_2026-12-16_101502.csv")));
        QVERIFY(last.endsWith(QStringLiteral("_2026-12-16_101502-1000.csv")));
        // The list's part is the same in every attempt, a start of the name
        // cut between two characters, and no shorter than it must be.
        const QString kept = first.chopped(QStringLiteral("_2026-12-16_101502.csv").size());
        QVERIFY(last.startsWith(kept + QLatin1Char('_')));
        QVERIFY(base.startsWith(kept));
        QCOMPARE(kept.size() % graphemeUnits, 0);
        // The sidecar's name beside the log fits as well.
        const QString sidecar = QFileInfo(runsidecar::pathForLog(last)).fileName();
        QVERIFY(sidecar.toUtf8().size() <= runlog::kNameMax);
        if (kept != base)
            QVERIFY(sidecar.toUtf8().size() + base.mid(kept.size(), graphemeUnits).toUtf8().size() > runlog::kNameMax);
        else
            QCOMPARE(kept, base);

        // Runs of the same second all get their log.
        QTemporaryDir dir;
        RunLog log(dir.path());
        QStringList files;
        for (int run = 0; run < 3; ++run) {
            log.runStarted(logvisits::start(), list);
            log.visitEnded(logvisits::numbered(1));
            log.runEnded();
            QVERIFY2(!log.failed(), qPrintable(log.summary()));
            files << log.filePath();
        }
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.csv")}, QDir::Files).size(), 3);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 3);
        QCOMPARE(readAll(files.last()), runlog::header() + numberedLine(1));

        // A computer's name longer than any the system gives is cut too.
        const QString host(100, QLatin1Char('h'));
        const QString named = runlog::fileName(list, logvisits::start(), runlog::kMaxAttempts, host);
        QVERIFY(named.toUtf8().size() <= runlog::kNameMax);
        QVERIFY(named.contains(QLatin1Char('_') + QString(64, QLatin1Char('h')) + QStringLiteral("_2026-12-16_101502-1000.csv")));
    }

    // A participant code beside the longest computer's name: the code is
    // cut to 64 bytes between two characters, the list's name keeps what
    // room is left, and the run gets its log.
    void longParticipantCodesFit_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("graphemeUnits"); // UTF-16 units of each character of the code
        QTest::newRow("64 CJK characters") << QString(64, QChar(0x5b9e)) << 1;
        QTest::newRow("four-byte emoji") << QStringLiteral("\U0001F426").repeated(20) << 2;
        QTest::newRow("65 letters") << QString(65, QLatin1Char('p')) << 1;
    }
    void longParticipantCodesFit()
    {
        QFETCH(QString, code);
        QFETCH(int, graphemeUnits);
        const QString host(64, QLatin1Char('h'));
        const QString list = QStringLiteral("/lists/demo.csv");
        const QString name = runlog::fileName(list, logvisits::start(), runlog::kMaxAttempts, host, code);
        QVERIFY2(name.toUtf8().size() <= runlog::kNameMax, qPrintable(QString::number(name.toUtf8().size())));
        const QString tail = QLatin1Char('_') + host + QStringLiteral("_2026-12-16_101502-1000.csv");
        QVERIFY(name.endsWith(tail));
        const QString head = name.chopped(tail.size());
        const qsizetype cut = head.lastIndexOf(QLatin1Char('_'));
        QVERIFY(cut > 0);
        QVERIFY(QStringLiteral("demo").startsWith(head.first(cut)));
        const QString kept = head.mid(cut + 1);
        QVERIFY(code.startsWith(kept));
        QVERIFY(kept.toUtf8().size() <= 64);
        QCOMPARE(kept.size() % graphemeUnits, 0);
        QVERIFY(kept.toUtf8().size() + code.mid(kept.size(), graphemeUnits).toUtf8().size() > 64);

        QTemporaryDir dir;
        RunLog log(dir.path(), host);
        log.setParticipant(code);
        log.runStarted(logvisits::start(), list);
        log.visitEnded(logvisits::numbered(1));
        log.runEnded();
        QVERIFY2(!log.failed(), qPrintable(log.summary()));
        QVERIFY(!log.sidecarFailed());
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.csv")}, QDir::Files).size(), 1);
        // The line keeps the whole code, in its participant column.
        QVERIFY(readAll(log.filePath()).contains("," + code.toUtf8() + ",no,no,,0,,,,\r\n"));
    }

    void twoComputersInTheSameSecond()
    {
        // Two computers write runs of the same list, started in the same
        // second, into one shared folder.
        QTemporaryDir shared;
        RunLog first(shared.path(), runlog::hostName(QStringLiteral("lab-pc1")));
        RunLog second(shared.path(), runlog::hostName(QStringLiteral("lab/pc:2")));
        for (RunLog* log : {&first, &second}) {
            log->runStarted(logvisits::start(), QStringLiteral("/lists/demo.csv"));
            log->visitEnded(logvisits::numbered(1));
        }
        first.runEnded();
        second.runEnded();
        QCOMPARE(QFileInfo(first.filePath()).fileName(), QStringLiteral("demo_lab-pc1_2026-12-16_101502.csv"));
        QCOMPARE(QFileInfo(second.filePath()).fileName(), QStringLiteral("demo_lab-pc-2_2026-12-16_101502.csv"));
        const QByteArray line = runlog::line(runlog::isoTime(logvisits::start()), logvisits::numbered(1));
        QCOMPARE(readAll(first.filePath()), runlog::header() + line.chopped(18) + "lab-pc1,,,,no,no,,0,,,,\r\n");
        QCOMPARE(readAll(second.filePath()), runlog::header() + line.chopped(18) + "lab-pc-2,,,,no,no,,0,,,,\r\n");
        QVERIFY(runlog::header().endsWith(",host,position,order_seed,participant,media_failed,ready_ahead,gap_ms,early_presses,response_key,correct,offset_us,marker_us\r\n"));

        // Characters that a file name here or on a shared folder cannot hold.
        QCOMPARE(runlog::hostName(QStringLiteral("a/b\\c:d*e?f\"g<h>i|j\tk\x7fl.m\u00fc")),
                 QStringLiteral("a-b-c-d-e-f-g-h-i-j-k-l.m\u00fc"));
        QCOMPARE(runlog::hostName(QString()), QString());
    }

    // After a failed start the run still reports its visits. Those calls must do nothing harmful,
    // and the failure must stay visible until the next run.
    void unwritableFolderLeavesTheRunAlone()
    {
        // A folder under a regular file cannot be made, not even by root.
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString folder = plain.fileName() + QStringLiteral("/results");
        RunLog log(folder);
        log.runStarted(logvisits::start(), QStringLiteral("demo.csv"));
        for (int n = 1; n <= 3; ++n)
            log.visitEnded(logvisits::numbered(n));
        log.runEnded();
        QVERIFY(log.failed());
        // As the folder could not be made, the message names the folder; when a write fails later
        // it names the log file instead.
        QCOMPARE(log.summary(), QStringLiteral("Error saving results to %1!").arg(folder));
        // The regular file in the way is neither replaced nor written to; had it gone, readAll
        // would give its marker text and not empty bytes.
        QCOMPARE(readAll(plain.fileName()), QByteArray());

        // The next run into a usable folder starts afresh.
        log.setFolder(dir.filePath(QStringLiteral("results")));
        log.runStarted(logvisits::start(), QStringLiteral("demo.csv"));
        log.visitEnded(logvisits::numbered(1));
        log.runEnded();
        QVERIFY(!log.failed());
        QVERIFY(log.summary().startsWith(QStringLiteral("Results saved to ")));
    }

    void fullDiskStopsTheLogNotTheRun()
    {
        SKIP_WHEN_NO_CHILD_PROCESS();
        // The child may write 700 bytes: the header and a few lines, then
        // writes fail; it goes on through all its visits all the same.
        QTemporaryDir dir;
        QProcess child;
        child.start(kWriter, {dir.path(), QStringLiteral("limit"), QStringLiteral("700")});
        QVERIFY(child.waitForFinished(60'000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> out = child.readAllStandardOutput().split('\n');
        QVERIFY(out.size() > 52);
        const QString file = QString::fromUtf8(out[0].mid(5));
        QCOMPARE(out[50], QByteArray("50"));
        // The sidecar, longer than the limit, could not be written either.
        QCOMPARE(QString::fromUtf8(out[51]), QStringLiteral("summary Error saving results to %1! Error saving run details to %2!")
                                                 .arg(file, runsidecar::pathForLog(file)));
        // The line that met the limit was taken back whole.
        const Split split = completeLines(readAll(file));
        QVERIFY(split.lines.size() >= 3);
        QCOMPARE(split.rest, QByteArray());
        QCOMPARE(split.lines[0], runlog::header());
        for (int n = 1; n < split.lines.size(); ++n)
            QCOMPARE(split.lines[n], numberedLine(n));
        QVERIFY(readAll(file).size() + numberedLine(int(split.lines.size())).size() > 700);
    }

    void failedWriteAtAnyByteLeavesWholeLines()
    {
        SKIP_WHEN_NO_CHILD_PROCESS();
        // One run for every size limit from 0 bytes to the whole log (header
        // and two lines with multi-line labels and characters of up to four
        // bytes), so a write fails at every byte of every line once.
        const QByteArray header = runlog::header();
        const QString start = runlog::isoTime(logvisits::start());
        const QByteArray first = runlog::line(start, logvisits::awkward(1), runlog::hostName());
        const QByteArray second = runlog::line(start, logvisits::awkward(2), runlog::hostName());
        const int whole = int(header.size() + first.size() + second.size());
        QTemporaryDir dir;
        QProcess child;
        child.start(kWriter, {dir.path(), QStringLiteral("sweep"), QStringLiteral("0"), QString::number(whole)});
        QVERIFY(child.waitForFinished(120'000));
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(out.size(), whole + 1);
        QStringList logs;
        QList<QByteArray> rowCounts; // records in each log, as Python will count them
        for (int limit = 0; limit <= whole; ++limit) {
            const QList<QByteArray> report = out[limit].split('\t');
            QCOMPARE(report.size(), 2);
            const QString file = QString::fromUtf8(report[0]);
            QByteArray expected;
            for (const QByteArray& line : {header, first, second}) {
                if (expected.size() + line.size() > limit)
                    break;
                expected += line;
            }
            QString summary = limit < whole ? QStringLiteral("Error saving results to %1!").arg(file)
                                            : QStringLiteral("Results saved to %1.").arg(QFileInfo(file).fileName());
            // A log that was made has its sidecar, or says that it could
            // not be written.
            const QString sidecar = runsidecar::pathForLog(file);
            if (QFileInfo::exists(file) && !QFileInfo::exists(sidecar))
                summary += QStringLiteral(" Error saving run details to %1!").arg(sidecar);
            QCOMPARE(QString::fromUtf8(report[1]), summary);
            // Not even the header: no file at all, rather than an empty one.
            if (expected.isEmpty()) {
                QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
                continue;
            }
            QCOMPARE(readAll(file), expected);
            logs << file;
            const int records = (expected.size() > header.size()) + (expected.size() == whole);
            rowCounts << QByteArray::number(records) + ' ' + QByteArray::number(records);
        }

        // What statistics tools make of the files: whole rows only.
        const QString python = pythonWithPandas();
        if (python.isEmpty())
            QSKIP("pandas is not installed (python3-pandas)");
        const char* script = R"(
import csv, sys
import pandas as pd
for name in sys.argv[1:]:
    with open(name, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    assert all(len(r) == len(rows[0]) for r in rows), name
    df = pd.read_csv(name)
    assert list(df.columns) == rows[0], name
    assert df["reaction_ms"].notna().all() and df["buffer_hit"].notna().all(), name
    print(len(rows) - 1, len(df))
)";
        QProcess py;
        // All logs go to one Python process as arguments, so pandas is loaded once and the printed
        // lines come in the order of rowCounts.
        py.start(python, QStringList{"-c", script} + logs);
        QVERIFY(py.waitForFinished(120'000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        QCOMPARE(py.readAllStandardOutput().trimmed().split('\n'), rowCounts);
    }

    void killedInLockstepKeepsExactlyTheReportedVisits()
    {
        SKIP_WHEN_NO_CHILD_PROCESS();
        // The child stops after each reported visit until told to go on, as
        // a run waits for the next response; killed there, its log holds
        // exactly the visits it reported.
        auto* random = QRandomGenerator::global();
        for (int round = 0; round < 3; ++round) {
            QTemporaryDir dir;
            // The upper bound is exclusive, so k runs from 1 to 39.
            const int k = int(random->bounded(1, 40));
            QProcess child;
            child.start(kWriter, {dir.path(), QStringLiteral("step")});
            QVERIFY(child.waitForStarted());
            QString file;
            int reported = 0;
            while (reported < k) {
                // waitForReadyRead reports only new data, so a line that already waits in the
                // buffer counts as well; without the second test a child that has said its last
                // could look like one that hangs.
                QVERIFY(child.waitForReadyRead(30'000) || child.canReadLine());
                while (child.canReadLine()) {
                    const QByteArray line = child.readLine().trimmed();
                    if (line.startsWith("file "))
                        file = QString::fromUtf8(line.mid(5));
                    else
                        reported = line.toInt();
                    // The child is told to go on after each visit before k but not after k itself,
                    // so it is standing still when it is killed. The line with the file leaves
                    // reported at 0 and needs no answer.
                    if (reported > 0 && reported < k)
                        child.write("\n");
                }
            }
            child.kill();
            QVERIFY(child.waitForFinished());
            // CrashExit proves that the child was really killed; had it ended by itself, it could
            // have closed its log in the ordinary way.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            QByteArray expected = runlog::header();
            for (int n = 1; n <= k; ++n)
                expected += numberedLine(n);
            // An exact comparison is possible because the child waits: no visit beyond k can have
            // been started.
            QCOMPARE(readAll(file), expected);
        }
    }

    void killedAtRandomKeepsEveryReportedVisit()
    {
        SKIP_WHEN_NO_CHILD_PROCESS();
        // The child writes as fast as it can; SIGKILL lands anywhere in its
        // loop. Every visit it reported is on disk, whole and in order, and
        // at most the one it was busy with goes beyond that.
        auto* random = QRandomGenerator::global();
        for (int round = 0; round < 5; ++round) {
            QTemporaryDir dir;
            // From 1 to 199 reported visits, so that the kill falls at a different place in each
            // round.
            const int target = int(random->bounded(1, 200));
            QProcess child;
            child.start(kWriter, {dir.path(), QStringLiteral("free")});
            QVERIFY(child.waitForStarted());
            QString file;
            int reported = 0;
            // Reads the complete lines that have arrived and keeps the last number. Half a line at
            // the kill stays in the buffer and is not counted, as toInt could read a shorter
            // number from it.
            const auto take = [&] {
                while (child.canReadLine()) {
                    const QByteArray line = child.readLine().trimmed();
                    if (line.startsWith("file "))
                        file = QString::fromUtf8(line.mid(5));
                    else if (!line.isEmpty())
                        reported = line.toInt();
                }
            };
            while (reported < target) {
                QVERIFY(child.waitForReadyRead(30'000) || child.canReadLine());
                take();
            }
            child.kill();
            QVERIFY(child.waitForFinished());
            // The child went on between the last read and the kill, and its reports may have
            // arrived since. Without this second reading, reported would be too low and the log
            // would seem to run ahead by several lines.
            take();
            const Split split = completeLines(readAll(file));
            // The header is a line too, so it is taken off to get the number of visits.
            const int written = int(split.lines.size()) - 1;
            // The log may be one visit ahead of the reports, when the kill falls between the write
            // and the report, but never behind them.
            QVERIFY2(written == reported || written == reported + 1,
                     qPrintable(QStringLiteral("%1 lines, %2 reported").arg(written).arg(reported)));
            QCOMPARE(split.lines[0], runlog::header());
            for (int n = 1; n <= written; ++n)
                QCOMPARE(split.lines[n], numberedLine(n));
            // What follows the last whole line must be the beginning of the next visit's line. An
            // empty rest passes as well, since every text starts with the empty one.
            QVERIFY(numberedLine(written + 1).startsWith(split.rest));
        }
    }

    void pandasReadsTheTypes()
    {
        SKIP_WHEN_NO_CHILD_PROCESS();
        const QString python = pythonWithPandas();
        if (python.isEmpty())
            QSKIP("pandas is not installed (python3-pandas)");
        QTemporaryDir dir;
        RunLog log(dir.path(), QStringLiteral("lab-pc1"));
        // A complete session in random order with a participant code (the
        // largest seed a double holds exactly), then one in table order with
        // a picture that was not shown.
        log.setParticipant(QStringLiteral("P 07"));
        log.runStarted(logvisits::start(), QStringLiteral("complete.csv"));
        using presentation::Method;
        using presentation::Vsync;
        // Sets the place in the run and the seed of the order. A run in table order has a position
        // but no seed.
        const auto inOrder = [](Visit v, int position, std::optional<quint64> seed) {
            v.position = position;
            v.orderSeed = seed;
            return v;
        };
        const quint64 seed = runorder::kMaxSeed;
        // Record 1 is given position 2 and the next visit, record 2, position 1, so a mix-up of
        // record and position would show in the output.
        log.visitEnded(inOrder(withOnset(visit(1, QStringLiteral("a, \"b\"\nc"), QStringLiteral("/p/1.jpg"), true,
                                               Response::Press, QStringLiteral("1.5"), 0, 1005, false),
                                         Method::Present, 60, 0, 16.667, Vsync::Yes, 312, 1005000),
                               2, seed));
        log.visitEnded(inOrder(withOnset(visit(2, QStringLiteral("12"), QStringLiteral("/p/2.jpg"), true, Response::Press,
                                               QStringLiteral("1:0.999"), 1100, 62099, true),
                                         Method::Present, 127, 2, 16.667, Vsync::Yes, 1100012, 62099000),
                               1, seed));
        log.runEnded();
        const QString complete = log.filePath();
        QVERIFY(complete.contains(QStringLiteral("complete_P 07_lab-pc1_")));
        // The participant stays set from run to run, so it is cleared here to leave that column
        // empty in the second log.
        log.setParticipant(QString());
        log.runStarted(logvisits::start(), QStringLiteral("gaps.csv"));
        log.visitEnded(inOrder(withOnset(visit(1, QStringLiteral("x"), QStringLiteral("/p/1.jpg"), true, Response::Press,
                                               QStringLiteral("0.749"), 0, 749, false),
                                         Method::Paint, std::nullopt, 0, std::nullopt, Vsync::Unknown, 100, 749000),
                               1, std::nullopt));
        // A picture that was not shown has no onset and no reaction time but does have a response
        // time, so response_ms is the one time column without a gap.
        log.visitEnded(inOrder(visit(2, QStringLiteral("y"), QStringLiteral("/p/gone.jpg"), false, Response::None,
                                     QString(), std::nullopt, 760, false),
                               2, std::nullopt));
        log.runEnded();
        const QString gaps = log.filePath();

        // Prints five lines for each log: column names, column types, reaction times, the first
        // label, and the positions, seeds and participants in one line. repr keeps quotation marks
        // and line ends visible on a single line.
        const char* script = R"(
import sys
import pandas as pd
for name in sys.argv[1:]:
    df = pd.read_csv(name)
    print("|".join(df.columns))
    print("|".join(str(df[c].dtype) for c in df.columns))
    print("|".join(repr(v) for v in df["reaction_ms"].tolist()))
    print(repr(df["label"].iloc[0]))
    print("|".join(str(v) for v in df["position"].tolist() + df["order_seed"].tolist() + df["participant"].tolist()))
)";
        QProcess py;
        py.start(python, {"-c", script, complete, gaps});
        QVERIFY(py.waitForFinished(60'000));
        QCOMPARE(py.exitCode(), 0);
        const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).split('\n');
        QCOMPARE(out.size(), 11);
        const QString columns = "run_start|record|label|file|shown|response|reaction_text|reaction_ms|onset_ms|"
                                "response_ms|buffer_hit|onset_mode|frame|frames_missed|refresh_ms|vsync|onset_us|"
                                "response_us|host|position|order_seed|participant|media_failed|ready_ahead|gap_ms|early_presses|response_key|correct|offset_us|marker_us";
        QCOMPARE(out[0], columns);
        // The table's texts read as text here because one holds a colon.
        QCOMPARE(out[1], QStringLiteral("object|int64|object|object|object|object|object|int64|int64|int64|object|"
                                        "object|int64|int64|float64|object|int64|int64|object|int64|int64|object|object|object|"
                                        "float64|int64|float64|float64|float64|float64"));
        QCOMPARE(out[2], QStringLiteral("1005|60999"));
        QCOMPARE(out[3], QStringLiteral("'a, \"b\"\\nc'"));
        // The seed reads back exactly, as a whole number.
        QCOMPARE(out[4], QStringLiteral("2|1|9007199254740991|9007199254740991|P 07|P 07"));
        QCOMPARE(out[5], columns);
        // Missing values are NaN, which pandas keeps in floating point; the
        // table's texts, all looking like decimals, become numbers that do
        // not mean seconds (hence reaction_ms).
        QCOMPARE(out[6], QStringLiteral("object|int64|object|object|object|object|float64|float64|float64|int64|object|"
                                        "object|float64|float64|float64|object|float64|float64|object|int64|float64|"
                                        "float64|object|object|float64|int64|float64|float64|float64|float64"));
        QCOMPARE(out[7], QStringLiteral("749.0|nan"));
        QCOMPARE(out[9], QStringLiteral("1|2|nan|nan|nan|nan"));
    }

    void realRunWritesTheLog()
    {
        // A run through the presentation window: a press, a missing picture,
        // Restart, a press after a missing picture, End; then a second run in
        // the same second, buffer on, left by the close box.
        RunFixture run;
        run.app.attachRunLog();
        const QString a = run.picture("a.bmp", Qt::red);
        const QString gone = run.app.path("gone.bmp");
        const QString c = run.picture("c.bmp", Qt::blue);
        run.records({a, gone, c});
        run.grid().setCell(1, 1, QStringLiteral("cat, \"tabby\""));
        run.app.main().ListFileName = run.app.path("demo.csv");
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 2)});
            run.press(); // record 1; record 2 cannot be shown
            // Record 3's picture decoded while record 2 was due: ready ahead.
            QTRY_VERIFY(!f.ahead().nextPicture().isNull());
            run.clock->set({QTime(12, 0, 3)});
            run.press(); // leaves record 2 without a time; record 3 appears
            run.clock->set({QTime(12, 0, 4, 500)});
            QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
            run.clock->set({QTime(12, 0, 5, 505)});
            run.press(); // record 1 again; record 2 again missing
            QTRY_VERIFY(!f.ahead().nextPicture().isNull());
            run.clock->set({QTime(12, 0, 6)});
            run.press();
            run.clock->set({QTime(12, 0, 7, 234)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        const QString first = run.app.path("results/demo_2026-12-16_090000.csv");
        QCOMPARE(run.app.main().statusText(),
                 QStringLiteral("Running test completed. 1 picture not shown: record 2. Results saved to "
                                "demo_2026-12-16_090000.csv."));
        const QByteArray start = "2026-12-16T09:00:00.000+01:00,";
        const QByteArray cat = "1,\"cat, \"\"tabby\"\"\"," + a.toUtf8();
        const QByteArray missing = "2,label," + gone.toUtf8();
        const QByteArray blue = "3,label," + c.toUtf8();
        QCOMPARE(readAll(first), runlog::header()
                                     + start + cat + ",yes,press,2,2000,0,2000,no,paint,,0,,unknown,0,2000000,,1,,,no,no,,0,left,,,\r\n"
                                     + start + missing + ",no,none,,,,,no,,,,,,,,,2,,,no,no,,0,,,,\r\n"
                                     + start + blue + ",yes,restart,,,3000,4500,no,paint,,0,,unknown,3000000,4500000,,3,,,no,yes,,0,,,,\r\n"
                                     + start + cat + ",yes,press,1.5,1005,4500,5505,no,paint,,0,,unknown,4500000,5505000,,1,,,no,no,,0,left,,,\r\n"
                                     + start + missing + ",no,none,,,,,no,,,,,,,,,2,,,no,no,,0,,,,\r\n"
                                     + start + blue + ",yes,end,1.234,1234,6000,7234,no,paint,,0,,unknown,6000000,7234000,,3,,,no,yes,,0,,,,\r\n");

        // The next run starts in the same second (the fake wall clock stands
        // still): a file of its own.
        OptionsForm->bufferCheckBox->setChecked(true);
        run.grid().selectRow(3);
        run.clock->set({QTime(13, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(13, 0, 0, 50)});
            f.close();
        });
        run.app.main().RunTest();
        const QString second = run.app.path("results/demo_2026-12-16_090000-2.csv");
        QCOMPARE(run.app.main().statusText(),
                 QStringLiteral("Running test completed. Results saved to demo_2026-12-16_090000-2.csv."));
        QCOMPARE(readAll(second), runlog::header() + start + blue + ",yes,close,0.50,50,0,50,no,paint,,0,,unknown,0,50000,,1,,,no,no,,0,,,,\r\n");
        QCOMPARE(QDir(run.app.path("results")).entryList({QStringLiteral("*.csv")}, QDir::Files).size(), 2);
    }

    // A run through the presentation window leaves its sidecar beside its
    // log: written before the first picture, rewritten at the end with what
    // the window and the log's lines say.
    void realRunWritesItsSidecar()
    {
        RunFixture run;
        run.app.attachRunLog();
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::blue)});
        run.app.main().ListFileName = run.app.path("demo.csv");
        run.app.writeFile(QStringLiteral("demo.run"), "[run]\n");
        OptionsForm->bufferCheckBox->setChecked(true);
        const auto readJson = [](const QString& path) { return QJsonDocument::fromJson(readAll(path)).object(); };
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            const QJsonObject during = readJson(ResultsLog->sidecarPath());
            QCOMPARE(during["ended"].toBool(true), false);
            QCOMPARE(during["log_file"].toString(), QFileInfo(ResultsLog->filePath()).fileName());
            run.clock->set({QTime(12, 0, 1)});
            run.press();
            run.clock->set({QTime(12, 0, 2)});
            run.press();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        const logreader::Table lines = logreader::parse(readAll(ResultsLog->filePath())).table;
        QCOMPARE(lines.rows.size(), 2);
        QCOMPARE(ResultsLog->sidecarPath(), run.app.path("results/demo_2026-12-16_090000.json"));
        const QJsonObject json = readJson(ResultsLog->sidecarPath());
        QVERIFY(!json.isEmpty());
        QCOMPARE(json["program"].toString(), QStringLiteral("Flickmarrow"));
        QVERIFY(!json["version"].toString().isEmpty());
        QCOMPARE(json["version"].toString(), VersionReader().getString(QStringLiteral("ProductVersion")));
        QCOMPARE(json["run_start"].toString(), lines.rows[0][lines.column(QStringLiteral("run_start"))]);
        QCOMPARE(json["list"].toString(), QFileInfo(run.app.path("demo.csv")).absoluteFilePath());
        QCOMPARE(json["protocol_file"].toString(), QFileInfo(run.app.path("demo.run")).absoluteFilePath());
        QCOMPARE(json["settings"].toObject()["use_buffer"].toBool(), true);
        QCOMPARE(json["protocol"].toObject()["gap"].toString(), QStringLiteral("none"));
        QCOMPARE(json["order"].toString(), QStringLiteral("table"));
        QCOMPARE(json["seed"].toInteger(), qint64(RunForm->timing().seed()));
        const QJsonObject screen = json["screen"].toObject();
        QCOMPARE(screen["name"].toString(), RunForm->screen()->name());
        QCOMPARE(screen["width_px"].toInt(), qRound(RunForm->screen()->geometry().width() * RunForm->screen()->devicePixelRatio()));
        QCOMPARE(screen["onset_method"].toString(), presentation::methodName(RunForm->presenter().method()));
        // The median of the refresh periods the log's lines give, or none.
        QList<double> refreshes;
        for (const QStringList& line : lines.rows)
            if (const QString r = line[lines.column(QStringLiteral("refresh_ms"))]; !r.isEmpty())
                refreshes << r.toDouble();
        QCOMPARE(screen["refresh_ms"].isNull(), refreshes.isEmpty());
        if (!refreshes.isEmpty())
            QCOMPARE(screen["refresh_ms"].toDouble(), *runsidecar::median(refreshes));
        QCOMPARE(json["ended"].toBool(), true);
        QCOMPARE(json["visits"].toInt(), 2);
        QCOMPARE(json["records_shown"].toInt(), 2);
        QCOMPARE(json["timed_out"].toInt(), 0);
        QCOMPARE(run.app.main().statusText(),
                 QStringLiteral("Running test completed. Results saved to demo_2026-12-16_090000.csv."));
    }

    // Records numbered 10, 20, 30, 40 (numbers taken as they stand), the
    // picture of 30 missing: the log and the status line name records by
    // those numbers, not by their rows.
    void recordsAreNamedByTheirNumbers()
    {
        RunFixture run;
        run.app.attachRunLog();
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::green), run.app.path("gone.bmp"),
                     run.picture("d.bmp", Qt::blue)});
        const QStringList numbers{"10", "20", "30", "40"};
        for (int r = 1; r <= 4; ++r)
            run.grid().setCell(0, r, numbers[r - 1]);
        run.app.main().ListFileName = run.app.path("numbered.csv");
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            for (int s = 1; s <= 4; ++s) {
                run.clock->set({QTime(12, 0, s)});
                run.press();
            }
            QVERIFY(!f.isVisible());
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.app.main().statusText(),
                 QStringLiteral("Running test completed. 1 picture not shown: record 30. Results saved to "
                                "numbered_2026-12-16_090000.csv."));
        const Split split = completeLines(readAll(run.app.path("results/numbered_2026-12-16_090000.csv")));
        QStringList records;
        for (qsizetype i = 1; i < split.lines.size(); ++i)
            records << QString::fromUtf8(split.lines[i].split(',').value(1)) + ':'
                           + QString::fromUtf8(split.lines[i].split(',').value(4));
        QCOMPARE(records, (QStringList{"10:yes", "20:yes", "30:no", "40:yes"}));
    }

    void unwritableFolderLeavesTheRealRunAlone()
    {
        RunFixture run;
        run.app.attachRunLog();
        run.app.writeFile(QStringLiteral("plain"), "x");
        const QString blocked = run.app.path("plain/results");
        ResultsLog->setFolder(blocked);
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::blue)});
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 1, 5)});
            run.press();
            QVERIFY(f.isVisible());
            QCOMPARE(run.shownColor(), QColor(Qt::blue));
            run.clock->set({QTime(12, 0, 2)});
            run.press();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.grid().cell(3, 1), QStringLiteral("1.5"));
        QCOMPARE(run.grid().cell(3, 2), QStringLiteral("0.995"));
        QCOMPARE(run.app.main().statusText(),
                 QStringLiteral("Running test completed. Error saving results to %1!").arg(blocked));
    }

    void theProgramLogsEveryRun()
    {
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        // Kept so that the tests that follow start in the same directory, whatever creating the
        // windows does to it.
        const QString cwd = QDir::currentPath();
        // Must exist before the windows are created: the log takes its folder from the user's
        // settings then, and a folder kept there earlier would differ from the default expected
        // below.
        const ScopedUserSettings settings;
        createWindows(dialogs, dir.path() + '/');
        QVERIFY(ResultsLog);
        QCOMPARE(RunForm->runListener(), ResultsLog);
        QCOMPARE(ResultsLog->folder(), runlog::defaultFolder());
        QCOMPARE(ResultsLog->host(), runlog::hostName());
        QVERIFY(!ResultsLog->host().isEmpty());
        // The windows go first, while the dialogs and the folder they were created with still
        // exist.
        destroyWindows();
        QDir::setCurrent(cwd);
    }

    void chooseTheResultsFolder()
    {
        const ScopedUserSettings settings;
        AppFixture app;
        app.create();
        QCOMPARE(app.main().ResultsFolder1->text(), QStringLiteral("Results Fol&der..."));
        QVERIFY(app.main().File1->actions().contains(app.main().ResultsFolder1));

        // A new folder on a share: made, kept for the user, used by the next run.
        const QString shared = app.path(QStringLiteral("share/lab results"));
        // Answers wait in a list for the next dialogs; a dialog that finds none counts as
        // cancelled, which is used further down.
        app.dialogs.openAnswers << QStringList{shared};
        app.main().ResultsFolder1->trigger();
        // The dialog opens at the folder in use at the time, so the user starts from the current
        // choice.
        QCOMPARE(app.dialogs.openRequests.last().directory, app.path(QStringLiteral("results")));
        QVERIFY(app.dialogs.openRequests.last().folder);
        QCOMPARE(app.main().statusText(), QStringLiteral("Results folder set to %1.").arg(shared));
        QVERIFY(QFileInfo(shared).isDir());
        QCOMPARE(ResultsLog->folder(), shared);
        QCOMPARE(runlog::storedFolder(), shared);
        // Kept apart from the configuration file, which stays as it was.
        QVERIFY(readAll(settings.file()).contains("share/lab"));
        QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("FlickmarrowConfig.cfg"))));

        // Cancel changes nothing and says nothing.
        app.main().ResultsFolder1->trigger();
        // The message is still that of the successful choice before, so a cancelled dialog leaves
        // the status line alone.
        QCOMPARE(app.main().statusText(), QStringLiteral("Results folder set to %1.").arg(shared));

        // A folder that cannot be made is refused at once and not kept.
        app.writeFile(QStringLiteral("plain"), "x");
        const QString blocked = app.path(QStringLiteral("plain/results"));
        app.dialogs.openAnswers << QStringList{blocked};
        app.main().ResultsFolder1->trigger();
        QCOMPARE(app.main().statusText(), QStringLiteral("Error setting results folder %1!").arg(blocked));
        // A refused folder changes neither the log in use nor the setting, so the next run still
        // writes to the folder chosen before.
        QCOMPARE(ResultsLog->folder(), shared);
        QCOMPARE(runlog::storedFolder(), shared);

        // The program started again writes there.
        destroyWindows();
        createWindows(app.dialogs, app.appDir());
        QCOMPARE(ResultsLog->folder(), shared);

        // The default folder kept again clears the choice.
        QVERIFY(runlog::storeFolder(runlog::defaultFolder() + QLatin1Char('/')));
        QCOMPARE(runlog::storedFolder(), runlog::defaultFolder());
        QVERIFY(!readAll(settings.file()).contains("folder"));
    }

    void openResultsFolderFromTheMenu()
    {
        AppFixture app;
        app.create();
        const QString folder = app.path(QStringLiteral("results"));
        QCOMPARE(ResultsLog->folder(), folder);
        // Knowing the folder does not create it; before the first run the menu item has to do that
        // itself.
        QVERIFY(!QFileInfo::exists(folder));
        // The caption, with its access letter (Alt+F, F).
        QCOMPARE(app.main().OpenResultsFolder1->text(), QStringLiteral("Open Results &Folder"));
        QVERIFY(app.main().File1->actions().contains(app.main().OpenResultsFolder1));

        app.main().OpenResultsFolder1->trigger();
        QVERIFY(QFileInfo(folder).isDir());
        // The folder is made first and then handed on, since a file manager cannot open a folder
        // that does not exist.
        QCOMPARE(app.dialogs.documents, QStringList{folder});
        QCOMPARE(app.main().statusText(), QStringLiteral("Results folder opened: %1.").arg(folder));

        // No file manager to take it.
        app.dialogs.documentResult = false;
        app.main().OpenResultsFolder1->trigger();
        QCOMPARE(app.main().statusText(), QStringLiteral("Error opening results folder %1!").arg(folder));

        // A folder that cannot be made is not handed on.
        const QString blocked = app.path(QStringLiteral("plain/results"));
        app.writeFile(QStringLiteral("plain"), "x");
        ResultsLog->setFolder(blocked);
        // Opening would succeed again, so the error below can come only from the folder that
        // cannot be made.
        app.dialogs.documentResult = true;
        app.main().OpenResultsFolder1->trigger();
        // Still the two requests from before: the blocked folder was never passed to the file
        // manager.
        QCOMPARE(app.dialogs.documents.size(), 2);
        QCOMPARE(app.main().statusText(), QStringLiteral("Error opening results folder %1!").arg(blocked));
    }
};

// The class with Q_OBJECT stands in a source file, so the generated test_runlog.moc is included
// below, after the class it describes; without it the test functions could not be found by name.
FLICKMARROW_TEST(TestRunLog)
#include "test_runlog.moc"
