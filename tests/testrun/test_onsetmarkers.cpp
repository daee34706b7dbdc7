// Tests of onset markers: the code per record, the reset byte, the response code, a port that fails, and a real pseudo-terminal.
#include "ptypair.h"
#include "support/testmain.h"
#include "testrun/onsetmarkers.h"

#include <QTest>

using protocol::MarkerCode;
using runevents::Visit;

namespace {

// Keeps what was written and when; fails every write from the `failFrom`th
// (1, 2, ...; 0 never).
class FakeMarkerPort : public MarkerPort {
public:
    QString open(const QString&, int) override { return {}; }
    bool write(const QByteArray& bytes) override
    {
        ++writes;
        if (failFrom > 0 && writes >= failFrom)
            return false;
        for (const char b : bytes) {
            this->bytes << int(static_cast<unsigned char>(b));
            times << PtyPair::monotonicUs();
        }
        return true;
    }
    QString error() const override { return QStringLiteral("Input/output error"); }
    void close() override {}

    int failFrom = 0;
    int writes = 0;
    QList<int> bytes;
    QList<qint64> times;
};

Visit visit(const QString& record, int position = 1, const QString& label = QStringLiteral("cat"))
{
    Visit v;
    v.record = record;
    v.position = position;
    v.label = label;
    return v;
}

RunProtocol markersBy(MarkerCode code)
{
    RunProtocol p;
    p.markerPort = QStringLiteral("/dev/ttyUSB0");
    p.markerCode = code;
    p.markerCodes = {{QStringLiteral("cat"), 17}, {QStringLiteral("dog"), 255}, {QStringLiteral("none"), 0}, {QStringLiteral("big"), 256}};
    return p;
}

} // namespace

class TestOnsetMarkers : public QObject {
    Q_OBJECT
private slots:
    // The code by record number, position or label; none outside 1-255.
    void codePerKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("code"); // 0: nothing sent
        const int record = int(MarkerCode::Record), position = int(MarkerCode::Position),
                  label = int(MarkerCode::Label);
        QTest::newRow("record 7") << record << "7" << 3 << "cat" << 7;
        QTest::newRow("record 1") << record << "1" << 3 << "cat" << 1;
        QTest::newRow("record 255") << record << "255" << 3 << "cat" << 255;
        QTest::newRow("record 256") << record << "256" << 3 << "cat" << 0;
        QTest::newRow("record 0") << record << "0" << 3 << "cat" << 0;
        QTest::newRow("record -4") << record << "-4" << 3 << "cat" << 0;
        QTest::newRow("record 4.5") << record << "4.5" << 3 << "cat" << 0;
        QTest::newRow("record with spaces") << record << " 12 " << 3 << "cat" << 12;
        QTest::newRow("position 3") << position << "7" << 3 << "cat" << 3;
        QTest::newRow("position 300") << position << "7" << 300 << "cat" << 0;
        QTest::newRow("label cat") << label << "7" << 3 << "cat" << 17;
        QTest::newRow("label dog") << label << "7" << 3 << "dog" << 255;
        QTest::newRow("label not in the table") << label << "7" << 3 << "bird" << 0;
        QTest::newRow("label's code 0") << label << "7" << 3 << "none" << 0;
        QTest::newRow("label's code 256") << label << "7" << 3 << "big" << 0;
    }
    void codePerKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, record);
        QFETCH(int, position);
        QFETCH(QString, label);
        QFETCH(int, code);
        FakeMarkerPort port;
        OnsetMarkers markers(port, markersBy(MarkerCode(kind)));
        const qint64 before = PtyPair::monotonicUs();
        const std::optional<qint64> written = markers.onset(visit(record, position, label));
        if (code == 0) {
            QVERIFY(port.bytes.isEmpty());
            QVERIFY(!written);
            QCOMPARE(markers.summary(),
                     QStringLiteral("No marker sent for record %1: no code from 1 to 255.").arg(record));
        } else {
            QCOMPARE(port.bytes, QList<int>{code});
            // The moment just after the byte was written, on the monotonic clock.
            QVERIFY(written);
            QVERIFY(*written >= port.times.first() && *written >= before);
            QVERIFY(*written <= PtyPair::monotonicUs());
            QCOMPARE(markers.summary(), QString());
        }
    }

    // Records without a code are named once each, in the order they came.
    void recordsWithoutCodeNamedOnce()
    {
        FakeMarkerPort port;
        OnsetMarkers markers(port, markersBy(MarkerCode::Record));
        for (const char* r : {"300", "2", "0", "300", "3"})
            markers.onset(visit(QString::fromLatin1(r)));
        QCOMPARE(port.bytes, (QList<int>{2, 3}));
        QCOMPARE(markers.summary(), QStringLiteral("No marker sent for records 300, 0: no code from 1 to 255."));
    }

    // A 0 byte follows each code once the reset time has passed; a code due
    // before then replaces the reset; the end of the run sends a reset due.
    void resetByte()
    {
        FakeMarkerPort port;
        RunProtocol p = markersBy(MarkerCode::Record);
        p.markerResetMs = 20;
        OnsetMarkers markers(port, p);
        const std::optional<qint64> written = markers.onset(visit("5"));
        QVERIFY(written);
        QTRY_COMPARE(port.bytes, (QList<int>{5, 0}));
        QVERIFY(port.times[1] - *written >= 20'000);

        p.markerResetMs = 600'000;
        OnsetMarkers slow(port, p);
        port.bytes.clear();
        slow.onset(visit("6"));
        slow.onset(visit("7"));
        QCOMPARE(port.bytes, (QList<int>{6, 7}));
        slow.finish();
        QCOMPARE(port.bytes, (QList<int>{6, 7, 0}));
        slow.finish();
        QCOMPARE(port.bytes, (QList<int>{6, 7, 0}));
    }

    // The response code goes out at a response, with its reset; none
    // without one.
    void responseCode_data()
    {
        QTest::addColumn<int>("responseCode"); // -1: none in the protocol
        QTest::addColumn<int>("resetMs");
        QTest::addColumn<QList<int>>("bytes");
        QTest::newRow("none") << -1 << 0 << QList<int>{9};
        QTest::newRow("200") << 200 << 0 << QList<int>{9, 200};
        QTest::newRow("200 with reset") << 200 << 600'000 << QList<int>{9, 0, 200, 0};
    }
    void responseCode()
    {
        QFETCH(int, responseCode);
        QFETCH(int, resetMs);
        QFETCH(QList<int>, bytes);
        FakeMarkerPort port;
        RunProtocol p = markersBy(MarkerCode::Record);
        if (responseCode >= 0)
            p.markerResponseCode = responseCode;
        p.markerResetMs = resetMs;
        OnsetMarkers markers(port, p);
        markers.onset(visit("9"));
        markers.finish();
        markers.response(visit("9"));
        markers.finish();
        QCOMPARE(port.bytes, bytes);
    }

    // A port that fails leaves nothing more sent: from the record whose code
    // could not go out (or the next one after a failed reset or response
    // code) no onset has a marker, and the summary names that record.
    void failureFromARecordOn_data()
    {
        QTest::addColumn<int>("failFrom");
        QTest::addColumn<QString>("firstMissing"); // record number
        QTest::addColumn<QString>("summary");
        // Each record writes its code, a reset, its response code and a reset.
        QTest::newRow("at record 1's code") << 1 << "1"
                                            << "Markers stopped at record 1: Input/output error.";
        QTest::newRow("at record 3's code") << 9 << "3"
                                            << "Markers stopped at record 3: Input/output error.";
        QTest::newRow("at record 2's reset") << 6 << "3"
                                             << "Markers stopped at record 3: Input/output error.";
        QTest::newRow("at record 2's response") << 7 << "3"
                                                << "Markers stopped at record 3: Input/output error.";
        QTest::newRow("at the last response") << 15 << ""
                                              << "Markers stopped after record 4: Input/output error.";
    }
    void failureFromARecordOn()
    {
        QFETCH(int, failFrom);
        QFETCH(QString, firstMissing);
        QFETCH(QString, summary);
        FakeMarkerPort port;
        port.failFrom = failFrom;
        RunProtocol p = markersBy(MarkerCode::Record);
        p.markerResetMs = 600'000;
        p.markerResponseCode = 99;
        OnsetMarkers markers(port, p);
        QStringList sent;
        for (const char* r : {"1", "2", "3", "4"}) {
            const Visit v = visit(QString::fromLatin1(r));
            if (markers.onset(v))
                sent << v.record;
            markers.finish();
            markers.response(v);
            markers.finish();
        }
        QStringList expected{"1", "2", "3", "4"};
        if (!firstMissing.isEmpty())
            expected = expected.mid(0, expected.indexOf(firstMissing));
        QCOMPARE(sent, expected);
        // Nothing was tried after the failing write.
        QCOMPARE(port.writes, failFrom);
        QCOMPARE(markers.summary(), summary);
    }
};

// The markers through the real serial port on a pseudo-terminal: the bytes
// as a trigger box would read them.
class TestOnsetMarkersOnPty : public QObject {
    Q_OBJECT
private slots:
    void bytesArrive()
    {
        PtyPair pty;
        QVERIFY(pty.isOpen());
        SerialMarkerPort port;
        QCOMPARE(port.open(pty.slavePath(), 115200), QString());
        RunProtocol p = markersBy(MarkerCode::Record);
        p.markerResetMs = 5;
        OnsetMarkers markers(port, p);
        // Codes that a terminal would change or swallow in cooked mode.
        const QList<int> records{1, 10, 13, 3, 4, 17, 19, 127, 255};
        for (const int record : records) {
            const qint64 before = PtyPair::monotonicUs();
            const std::optional<qint64> written = markers.onset(visit(QString::number(record)));
            QVERIFY(written);
            QVERIFY(*written >= before);
            // The code is on its way when onset() returns, not queued for
            // the event loop.
            QList<PtyPair::Arrival> got = pty.readWithoutEventLoop();
            QVERIFY(!got.isEmpty());
            QTRY_VERIFY((got << pty.read()).size() >= 2);
            QCOMPARE(got.size(), 2);
            QCOMPARE(got[0].byte, record);
            QCOMPARE(got[1].byte, 0);
            QVERIFY(*written <= got[0].us);
            QVERIFY(got[1].us - *written >= 5'000);
        }
        QCOMPARE(markers.summary(), QString());
    }

    // The trigger box goes away mid-run: the run's markers stop there and
    // say why.
    void deviceGone()
    {
        PtyPair pty;
        QVERIFY(pty.isOpen());
        SerialMarkerPort port;
        QCOMPARE(port.open(pty.slavePath(), 9600), QString());
        OnsetMarkers markers(port, markersBy(MarkerCode::Record));
        QVERIFY(markers.onset(visit("1")));
        QList<PtyPair::Arrival> got;
        QTRY_COMPARE((got << pty.read()).size(), 1);
        pty.closeMaster();
        QVERIFY(!markers.onset(visit("2")));
        QVERIFY(!markers.onset(visit("3")));
        QCOMPARE(markers.summary(), QStringLiteral("Markers stopped at record 2: Input/output error."));
    }

    void openFails()
    {
        SerialMarkerPort port;
        const QString reason = port.open(QStringLiteral("/nonexistent/ttyUSB9"), 115200);
        QVERIFY2(!reason.isEmpty(), qPrintable(reason));
        qInfo() << reason;
        QVERIFY(!port.write(QByteArray(1, '\1')));
    }
};

FLICKMARROW_TEST(TestOnsetMarkers)
FLICKMARROW_TEST(TestOnsetMarkersOnPty)

#include "test_onsetmarkers.moc"
