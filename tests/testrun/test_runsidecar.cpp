// Tests of the run log's sidecar: its keys and values, rewritten at the run's end, and one that cannot be written.
#include "common/atomicfile.h"
#include "support/testmain.h"
#include "testrun/runlog.h"
#include "testrun/runsidecar.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

using runevents::Response;
using runevents::Visit;

// The offset is a fixed 3600 seconds, so the time reads +01:00 whatever zone the machine is in.
// The 120 ms show up in the sidecar's run_start but not in the file names, which stop at the
// second (101502).
QDateTime start()
{
    return QDateTime(QDate(2026, 12, 16), QTime(10, 15, 2, 120), QTimeZone(3600));
}

// A file that cannot be opened or parsed yields an empty object, so the caller's own checks on the
// keys fail instead of the reader stopping the test.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error is only logged with the path and the reason; the document is then null and its
    // object() is empty.
    if (error.error != QJsonParseError::NoError)
        qWarning() << path << error.errorString();
    return doc.object();
}

// Settings that differ from every default, with labels that need escaping.
runsidecar::Facts facts()
{
    runsidecar::Facts f;
    f.program = QStringLiteral("Flickmarrow");
    f.version = QStringLiteral("9.8.7");
    f.protocolFile = QStringLiteral("/lists/demo.run");
    f.settings.useBuffer = true;
    f.settings.bufferSize = 12;
    f.settings.playMedia = true;
    f.settings.mediaInterval = 5;
    f.settings.mediaFile = QStringLiteral("/media/clip.mp4");
    RunProtocol& p = f.settings.protocol;
    p.gap = protocol::Gap::Fixation;
    p.gapMinMs = 500;
    p.gapMaxMs = 1500;
    p.pictureMs = 200;
    p.responseWindowMs = 2000;
    // Two flags joined with a bitwise or; the sidecar spells them out as the text "left,keys".
    p.responses = protocol::LeftButton | protocol::Keys;
    p.keys = {QStringLiteral("F"), QStringLiteral("J")};
    // The second label holds a non-ASCII letter, quotes and a newline, and it serves as an object
    // key in the JSON, so reading it back proves the escaping of keys as well as of values.
    p.correct = {{QStringLiteral("cat"), QStringLiteral("F")}, {QStringLiteral("M\u00f6we \"x\"\n"), QStringLiteral("J")}};
    p.instructions = QStringLiteral("Press F for a cat,\nJ for a bird.");
    p.screen = QStringLiteral("HDMI-1");
    p.markerPort = QStringLiteral("/dev/ttyUSB0");
    p.markerBaud = 9600;
    p.markerCode = protocol::MarkerCode::Label;
    p.markerCodes = {{QStringLiteral("cat"), 10}, {QStringLiteral("bird"), 20}};
    p.markerResetMs = 10;
    p.markerResponseCode = 99;
    f.randomOrder = true;
    // This is 2^53 - 1, the top of the range in which a double holds each integer exactly; a seed
    // rounded on its way through JSON would no longer repeat the order.
    f.seed = 9007199254740991ULL;
    f.screen.name = QStringLiteral("HDMI-1");
    f.screen.sizePx = {2560, 1440};
    f.screen.devicePixelRatio = 1.25;
    f.screen.fullScreen = true;
    f.screen.onsetMethod = QStringLiteral("present");
    return f;
}

// Only a shown visit gets an onset. A shown visit with no refreshMs therefore has an onset without
// a measured refresh: it counts among the records shown but adds nothing to the median.
Visit visit(const QString& record, bool shown, Response response, std::optional<double> refreshMs)
{
    Visit v;
    v.record = record;
    v.label = QStringLiteral("cat");
    v.shown = shown;
    v.response = response;
    if (shown) {
        presentation::Onset onset;
        onset.refreshMs = refreshMs;
        v.onset = onset;
    }
    return v;
}

} // namespace

// The tests of the log drive a RunLog through runStarted, visitEnded and runEnded in a temporary
// directory and then read the JSON from disk, so they check what was written and not the log's
// memory. The median and the search for the protocol file are called directly.
class TestRunSidecar : public QObject {
    Q_OBJECT
private slots:
    // Reads the file twice: once right after runStarted, when the facts are there but the results
    // are not, and once after runEnded, when the counts and the refresh have been filled in.
    void writtenAtTheStartAndAgainAtTheEnd()
    {
        QTemporaryDir dir;
        RunLog log(dir.path(), QStringLiteral("lab-pc1"));
        // Participant and facts are set before runStarted because the name of the file and its
        // first contents already depend on them.
        log.setParticipant(QStringLiteral("P07"));
        log.setRunFacts(facts());
        log.runStarted(start(), QStringLiteral("/lists/demo.csv"));
        // The name is built from the list's base name, the participant, the host and the start
        // time, joined by underscores.
        const QString path = dir.filePath(QStringLiteral("demo_P07_lab-pc1_2026-12-16_101502.json"));
        QCOMPARE(log.sidecarPath(), path);
        QCOMPARE(runsidecar::pathForLog(log.filePath()), path);

        QJsonObject json = readJson(path);
        const QStringList keys = {"program", "version", "host", "run_start", "log_file", "list", "participant",
                                  "protocol_file", "settings", "protocol", "order", "seed", "screen", "ended",
                                  "visits", "records_shown", "timed_out"};
        // The same number of keys, together with each expected key being present, means the file
        // has no extra ones; protocol_note, for one, is absent when a protocol file is given.
        QCOMPARE(json.keys().size(), keys.size());
        for (const QString& key : keys)
            QVERIFY2(json.contains(key), qPrintable(key));
        QCOMPARE(json["program"].toString(), QStringLiteral("Flickmarrow"));
        QCOMPARE(json["version"].toString(), QStringLiteral("9.8.7"));
        QCOMPARE(json["host"].toString(), QStringLiteral("lab-pc1"));
        QCOMPARE(json["run_start"].toString(), QStringLiteral("2026-12-16T10:15:02.120+01:00"));
        QCOMPARE(json["log_file"].toString(), QStringLiteral("demo_P07_lab-pc1_2026-12-16_101502.csv"));
        QCOMPARE(json["list"].toString(), QStringLiteral("/lists/demo.csv"));
        QCOMPARE(json["participant"].toString(), QStringLiteral("P07"));
        QCOMPARE(json["protocol_file"].toString(), QStringLiteral("/lists/demo.run"));
        QCOMPARE(json["order"].toString(), QStringLiteral("random"));
        // The largest seed a run takes, exact.
        QCOMPARE(json["seed"].toInteger(), qint64(9007199254740991LL));
        const QJsonObject settings = json["settings"].toObject();
        QCOMPARE(settings["use_buffer"].toBool(), true);
        QCOMPARE(settings["buffer_size"].toInt(), 12);
        QCOMPARE(settings["play_media"].toBool(), true);
        QCOMPARE(settings["media_interval"].toInt(), 5);
        QCOMPARE(settings["media_file"].toString(), QStringLiteral("/media/clip.mp4"));

        // Every key of the protocol file, under its own name.
        const QJsonObject p = json["protocol"].toObject();
        // The checks below read 16 different keys, so a key added to the protocol's JSON fails
        // here until it gets a check of its own.
        QCOMPARE(p.keys().size(), 16);
        QCOMPARE(p["gap"].toString(), QStringLiteral("fixation"));
        QCOMPARE(p["gap_min_ms"].toInt(), 500);
        QCOMPARE(p["gap_max_ms"].toInt(), 1500);
        QCOMPARE(p["picture_ms"].toInt(), 200);
        QCOMPARE(p["response_window_ms"].toInt(), 2000);
        QCOMPARE(p["responses"].toString(), QStringLiteral("left,keys"));
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(p["keys"].toArray(), (QJsonArray{"F", "J"}));
        QCOMPARE(p["correct"].toObject(), (QJsonObject{{"cat", "F"}, {QStringLiteral("M\u00f6we \"x\"\n"), "J"}}));
        QCOMPARE(p["instructions"].toString(), QStringLiteral("Press F for a cat,\nJ for a bird."));
        QCOMPARE(p["screen"].toString(), QStringLiteral("HDMI-1"));
        QCOMPARE(p["marker_port"].toString(), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(p["marker_baud"].toInt(), 9600);
        QCOMPARE(p["marker_code"].toString(), QStringLiteral("label"));
        QCOMPARE(p["marker_codes"].toObject(), (QJsonObject{{"cat", 10}, {"bird", 20}}));
        QCOMPARE(p["marker_reset_ms"].toInt(), 10);
        QCOMPARE(p["marker_response_code"].toInt(), 99);

        QJsonObject screen = json["screen"].toObject();
        QCOMPARE(screen["name"].toString(), QStringLiteral("HDMI-1"));
        QCOMPARE(screen["width_px"].toInt(), 2560);
        QCOMPARE(screen["height_px"].toInt(), 1440);
        QCOMPARE(screen["device_pixel_ratio"].toDouble(), 1.25);
        QCOMPARE(screen["full_screen"].toBool(), true);
        QCOMPARE(screen["onset_method"].toString(), QStringLiteral("present"));
        // Not known before the run's onsets.
        QVERIFY(screen["refresh_ms"].isNull());
        // Until the run ends the counts are null and not 0, so an unfinished run cannot be taken
        // for one that showed nothing.
        QCOMPARE(json["ended"].toBool(), false);
        QVERIFY(json["records_shown"].isNull());
        QVERIFY(json["timed_out"].isNull());

        // Record 1 shown, then Restart; shown again and answered; record 2
        // timed out; record 3 not shown. Each record counts with its last visit.
        log.visitEnded(visit("1", true, Response::Restart, 16.0));
        // This visit replaces the restarted one in the counts by record, though both still count
        // as visits.
        log.visitEnded(visit("1", true, Response::Press, 17.0));
        log.visitEnded(visit("2", true, Response::Timeout, 16.5));
        log.visitEnded(visit("3", false, Response::None, std::nullopt));
        log.visitEnded(visit("4", true, Response::Press, std::nullopt));
        // The window fell back to paint by the end.
        runsidecar::Screen later = facts().screen;
        later.onsetMethod = QStringLiteral("paint");
        log.setScreen(later);
        log.runEnded();

        json = readJson(path);
        QCOMPARE(json["ended"].toBool(), true);
        QCOMPARE(json["visits"].toInt(), 5);
        // Records 1, 2 and 4 were shown by their last visit and record 3 was not, which makes 3
        // out of five visits.
        QCOMPARE(json["records_shown"].toInt(), 3);
        QCOMPARE(json["timed_out"].toInt(), 1);
        screen = json["screen"].toObject();
        // The median takes in the restarted visit too: 16.0, 16.5 and 17.0 give 16.5, while the
        // last visits alone, 16.5 and 17.0, would give 16.75. Record 4 has no refresh and is left
        // out.
        QCOMPARE(screen["refresh_ms"].toDouble(), 16.5);
        QCOMPARE(screen["onset_method"].toString(), QStringLiteral("paint"));
        QCOMPARE(json["seed"].toInteger(), qint64(9007199254740991LL));
        QVERIFY(!log.sidecarFailed());
        // When both files are written the summary names only the CSV.
        QCOMPARE(log.summary(), QStringLiteral("Results saved to demo_P07_lab-pc1_2026-12-16_101502.csv."));
    }

    // What a run without a protocol file, a saved list, a participant or
    // measured onsets leaves.
    void nothingGivenIsNull()
    {
        QTemporaryDir dir;
        RunLog log(dir.path(), QString());
        log.runStarted(start(), QString());
        log.visitEnded(visit("1", true, Response::Press, std::nullopt));
        log.runEnded();
        // The object is const so that a key that is missing reads as undefined, for which isNull()
        // is false; a key must be present and null to pass the loop below.
        const QJsonObject json = readJson(log.sidecarPath());
        for (const char* key : {"host", "list", "participant", "protocol_file"})
            QVERIFY2(json[QLatin1String(key)].isNull(), key);
        // Without a protocol file the settings come from elsewhere, and this extra key says so.
        QVERIFY(json["protocol_note"].toString().contains(QLatin1String("last settings")));
        QCOMPARE(json["order"].toString(), QStringLiteral("table"));
        QVERIFY(json["screen"].toObject()["refresh_ms"].isNull());
        QVERIFY(json["protocol"].toObject()["marker_response_code"].isNull());
        // The record was shown even though its onset has no measured refresh.
        QCOMPARE(json["records_shown"].toInt(), 1);
    }

    // In the odd row the value in the middle as given is 16.0, so 17.0 comes out only after
    // sorting. The even row sorts to 16, 17, 18, 100 and averages the middle pair to 17.5; a mean
    // would be pulled up to 37.75 by the one long refresh.
    void medianOfTheRefreshes_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("median");
        QTest::newRow("one") << QList<double>{16.7} << 16.7;
        QTest::newRow("odd, unsorted") << QList<double>{17.0, 16.0, 33.3} << 17.0;
        QTest::newRow("even") << QList<double>{16.0, 18.0, 17.0, 100.0} << 17.5;
    }
    void medianOfTheRefreshes()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, median);
        QCOMPARE(runsidecar::median(values), std::optional<double>(median));
        // An empty list has no median, which is told apart from a median of 0.
        QCOMPARE(runsidecar::median({}), std::optional<double>());
    }

    void theProtocolFileWhenItIsThere()
    {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("demo.csv"));
        // The protocol file is looked for on disk, beside the list and with its base name; the
        // list itself is never created here and need not exist.
        QCOMPARE(runsidecar::protocolFileFor(list), QString());
        QFile run(dir.filePath(QStringLiteral("demo.run")));
        // Opening for writing creates an empty file, which is enough: its presence counts, not its
        // contents.
        QVERIFY(run.open(QIODevice::WriteOnly));
        run.close();
        QCOMPARE(runsidecar::protocolFileFor(list), dir.filePath(QStringLiteral("demo.run")));
        QCOMPARE(runsidecar::protocolFileFor(QString()), QString());
        // A list named demo.run has no protocol file: it is not its own.
        QCOMPARE(runsidecar::protocolFileFor(dir.filePath(QStringLiteral("demo.run"))), QString());
    }

    // The sidecar that cannot be written is said beside the log's own
    // message; the log's lines go on.
    void unwritableSidecarIsSaidAndStopsNothing()
    {
        QTemporaryDir dir;
        RunLog log(dir.path(), QString());
        // The path has to be worked out by hand, as the failure must be in place before runStarted
        // names the file. With no participant and no host, those parts drop out of the name.
        const QString path = dir.filePath(QStringLiteral("demo_2026-12-16_101502.json"));
        {
            // The failure is bound to the JSON's path alone, so the CSV can still be written. The
            // object lives to the closing brace and so covers the write at the start and the one
            // at the end.
            const atomicfile::ScopedFailure failure(path);
            log.runStarted(start(), QStringLiteral("/lists/demo.csv"));
            log.visitEnded(visit("1", true, Response::Press, 16.0));
            log.runEnded();
        }
        QVERIFY(log.sidecarFailed());
        // The two failures are kept apart: a lost sidecar does not mark the results as lost.
        QVERIFY(!log.failed());
        QVERIFY(!QFile::exists(path));
        QFile csv(log.filePath());
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Two CRLF line ends show that the CSV went on being written while the JSON failed.
        QCOMPARE(csv.readAll().count("\r\n"), 2);
        QCOMPARE(log.summary(), QStringLiteral("Results saved to demo_2026-12-16_101502.csv. Error saving run details to %1!").arg(path));

        // The next run starts afresh.
        log.runStarted(start().addSecs(1), QStringLiteral("/lists/demo.csv"));
        // One second later the name ends in 101503, so the file found below cannot be left from
        // the first run; the flag must have been cleared by the new run too.
        log.runEnded();
        QVERIFY(!log.sidecarFailed());
        QVERIFY(QFile::exists(log.sidecarPath()));
    }

    // No log, no sidecar: the log's own error is all there is to say.
    void noLogNoSidecar()
    {
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // A directory cannot be made beneath a plain file, so the log fails to open whatever
        // rights the user has, which removing write permission would not ensure for root.
        const QString blocked = dir.filePath(QStringLiteral("plain/results"));
        RunLog log(blocked, QString());
        log.runStarted(start(), QStringLiteral("/lists/demo.csv"));
        // The calls after a failed start must still be accepted, since the run goes on without its
        // log.
        log.visitEnded(visit("1", true, Response::Press, 16.0));
        log.runEnded();
        QVERIFY(log.failed());
        // An empty path means that no sidecar was named, and the summary then has no second
        // sentence about run details.
        QCOMPARE(log.sidecarPath(), QString());
        QCOMPARE(log.summary(), QStringLiteral("Error saving results to %1!").arg(blocked));
    }
};

// The moc include comes after the class because Q_OBJECT is used in a .cpp file, and the generated
// code needs the class definition before it.
FLICKMARROW_TEST(TestRunSidecar)
#include "test_runsidecar.moc"
