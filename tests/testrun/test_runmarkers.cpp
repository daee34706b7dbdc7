// Tests of onset markers in whole runs: the bytes a trigger box reads, the log's marker_us, a port that fails or cannot be opened.
#include "ptypair.h"
#include "runfixture.h"
#include "support/testmain.h"
#include "presentation/pictureview.h"
#include "testrun/runclock.h"
#include "testrun/runevents.h"
#include "testrun/runlog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSocketNotifier>

namespace {

// Hands every visit on to the run log and notes each onset's moment on the
// monotonic clock, from which the log's times count.
class RunStartNote : public runevents::Listener {
public:
    explicit RunStartNote(runevents::Listener& log)
        : log_(log)
    {
    }
    void runStarted(const QDateTime& start, const QString& list) override { log_.runStarted(start, list); }
    void visitEnded(const runevents::Visit& v) override
    {
        if (v.onset && v.onsetUs)
            runStartUs = v.onset->monoUs - *v.onsetUs;
        log_.visitEnded(v);
    }
    void runEnded() override { log_.runEnded(); }
    QString summary() const override { return log_.summary(); }
    std::optional<qint64> runStartUs;

private:
    runevents::Listener& log_;
};

// The bytes that arrive on the pseudo-terminal's master while the run goes
// on, each with the moment it was read.
class TriggerBox {
public:
    explicit TriggerBox(PtyPair& pty)
        : pty_(pty), notifier_(pty.master(), QSocketNotifier::Read)
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { got << pty_.read(); });
    }
    QList<int> bytes() const
    {
        QList<int> b;
        for (const PtyPair::Arrival& a : got)
            b << a.byte;
        return b;
    }
    void gone()
    {
        notifier_.setEnabled(false);
        pty_.closeMaster();
    }
    QList<PtyPair::Arrival> got;

private:
    PtyPair& pty_;
    QSocketNotifier notifier_;
};

// The subject's press on the picture, stamped as the X server stamps it (ms
// of the monotonic clock).
void press(TRunForm& form)
{
    QWidget* view = form.Image1;
    const QPointF local = view->rect().center();
    QMouseEvent event(QEvent::MouseButtonPress, local, view->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    event.setTimestamp(quint64(PtyPair::monotonicUs() / 1000));
    QApplication::sendEvent(view, &event);
}

// The run's settings with these markers.
void useProtocol(const RunProtocol& protocol)
{
    RunForm->session().setSettingsSource([protocol] {
        RunSettings settings;
        settings.protocol = protocol;
        return settings;
    });
}

} // namespace

class TestRunMarkers : public QObject {
    Q_OBJECT
private slots:
    // Three records through the real run with markers by record number, a
    // reset after 10 ms and a response code: each record's code arrives
    // once, after its onset, its reset at least 10 ms after it; the log's
    // marker_us is when it went, after its onset_us.
    void wholeRun()
    {
        PtyPair pty;
        QVERIFY(pty.isOpen());
        RunFixture run;
        run.form().setClock(std::make_unique<SteadyRunClock>());
        run.clock = nullptr;
        RunStartNote note(*ResultsLog);
        run.form().setRunListener(&note);
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::green), run.picture("c.bmp", Qt::blue)});
        run.grid().setCell(0, 2, QStringLiteral("20"));
        RunProtocol protocol;
        protocol.markerPort = pty.slavePath();
        protocol.markerResetMs = 10;
        protocol.markerResponseCode = 250;
        useProtocol(protocol);
        TriggerBox box(pty);
        const QList<int> codes{1, 20, 3};
        run.onRun([&](TRunForm& f) {
            for (qsizetype r = 0; r < codes.size(); ++r) {
                QTRY_VERIFY(!f.clockAwaitsPaint());
                // The record's code and its reset are in before the press.
                QTRY_VERIFY(box.bytes().size() >= 2 && box.bytes().last() == 0
                            && box.bytes()[box.bytes().size() - 2] == codes[r]);
                press(f);
            }
            QVERIFY(!f.isVisible());
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.app.main().statusText().left(24), QStringLiteral("Running test completed. "));
        QVERIFY(!run.app.main().statusText().contains(QStringLiteral("Marker")));
        QVERIFY(note.runStartUs);

        // Each record: its code, 0, the response code, and a 0 unless the
        // next code came first; the last reset is sent as the run ends.
        // The last bytes went as the window closed: read once they are in.
        QTRY_COMPARE(box.bytes().count(250), codes.size());
        QTRY_COMPARE(box.bytes().last(), 0);
        const QList<int> bytes = box.bytes();
        QList<qsizetype> codeAt;
        qsizetype i = 0;
        for (const int code : codes) {
            QCOMPARE(bytes.value(i), code);
            codeAt << i;
            QCOMPARE(bytes.value(i + 1), 0);
            QCOMPARE(bytes.value(i + 2), 250);
            i += 3;
            if (bytes.value(i) == 0)
                ++i;
        }
        QCOMPARE(bytes.last(), 0);
        QCOMPARE(i, bytes.size());

        const QList<LogRow> rows = logRows(onlyLog(run.app.path("results")));
        QCOMPARE(rows.size(), codes.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QCOMPARE(rows[r].at("record"), QString::number(codes[r]));
            bool ok = false;
            const qint64 onsetUs = rows[r].at("onset_us").toLongLong(&ok);
            QVERIFY(ok);
            const qint64 markerUs = rows[r].at("marker_us").toLongLong(&ok);
            QVERIFY2(ok, qPrintable(rows[r].at("marker_us")));
            QVERIFY2(markerUs >= onsetUs, qPrintable(QStringLiteral("%1 < %2").arg(markerUs).arg(onsetUs)));
            const PtyPair::Arrival& code = box.got[codeAt[r]];
            const PtyPair::Arrival& reset = box.got[codeAt[r] + 1];
            QVERIFY(*note.runStartUs + markerUs <= code.us);
            QVERIFY(reset.us - (*note.runStartUs + markerUs) >= 10'000);
        }
    }

    // The trigger box goes away during record 2: the run goes on, record 1
    // has its marker, records 2 and 3 none, and the status line says so.
    void portGoneMidRun()
    {
        PtyPair pty;
        QVERIFY(pty.isOpen());
        RunFixture run;
        run.app.attachRunLog();
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::green), run.picture("c.bmp", Qt::blue)});
        RunProtocol protocol;
        protocol.markerPort = pty.slavePath();
        useProtocol(protocol);
        TriggerBox box(pty);
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QTRY_COMPARE(box.bytes(), QList<int>{1});
            box.gone();
            for (int r = 0; r < 3; ++r) {
                QTRY_VERIFY(!f.clockAwaitsPaint());
                run.press();
            }
            QVERIFY(!f.isVisible());
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.runs, 1);
        QVERIFY2(run.app.main().statusText().contains(
                     QStringLiteral(" Markers stopped at record 2: Input/output error.")),
                 qPrintable(run.app.main().statusText()));
        QStringList markers;
        for (const LogRow& row : logRows(onlyLog(run.app.path("results"))))
            markers << (row.at("marker_us").isEmpty() ? QStringLiteral("-") : QStringLiteral("yes"));
        QCOMPARE(markers, (QStringList{"yes", "-", "-"}));
    }

    // A port that cannot be opened: no run, nothing shown (not even the
    // participant's dialog), and the status line says why.
    void portNotOpened()
    {
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red)});
        run.app.main().AskParticipant1->setChecked(true);
        RunProtocol protocol;
        protocol.markerPort = QStringLiteral("/nonexistent/ttyUSB0");
        useProtocol(protocol);
        run.onRun([](TRunForm&) {});
        run.app.main().RunTest();
        QCOMPARE(run.runs, 0);
        QVERIFY(run.app.dialogs.shown.isEmpty());
        QCOMPARE(run.app.main().statusText(),
                 QStringLiteral("Marker port /nonexistent/ttyUSB0 could not be opened: No such file or directory. "
                                "The run was not started."));
        QVERIFY(!RunForm->isVisible());
    }
};

FLICKMARROW_TEST(TestRunMarkers)

#include "test_runmarkers.moc"
