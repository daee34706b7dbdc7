// Tests of a run's trials without a window: instructions, gaps counted in frames, presses in a gap, picture durations and response windows.
#include "manualclock.h"
#include "support/testmain.h"
#include "testrun/reactiontime.h"
#include "testrun/runclock.h"
#include "testrun/runorder.h"
#include "testrun/runtiming.h"

#include <QMap>
#include <QTest>

namespace {

// A display of 60 Hz (frames of 16.667 ms, frame n shown at n × 16.667 ms)
// whose presenter can aim at a frame, as X11 Present can: each request is
// noted with the screen the area showed then, and the frame aimed at.
class FramePresenter : public presentation::Presenter {
public:
    static constexpr double kPeriodMs = 1000.0 / 60.0;
    explicit FramePresenter(const QString& screen) : screen_(screen) {}
    presentation::Method method() const override { return presentation::Method::Present; }
    bool aimsAtFrames() const override { return true; }
    std::optional<double> refreshMs() const override { return kPeriodMs; }
    std::optional<double> spanRefreshMs() const override { return span; }
    void present(quint64 id) override { note(id, {}); }
    void presentForFrame(quint64 id, quint64 frame) override { note(id, QStringLiteral("@%1").arg(frame)); }
    // The last request shown at frame `frame`.
    void show(quint64 frame)
    {
        presentation::Onset onset;
        onset.method = presentation::Method::Present;
        onset.monoUs = frameUs(frame);
        onset.frame = frame;
        onset.refreshMs = kPeriodMs;
        emit presented(ids.last(), onset);
    }
    static qint64 frameUs(quint64 frame) { return qint64(double(frame) * kPeriodMs * 1000.0); }

    QList<quint64> ids;
    QStringList requests;
    // The display has reported frames over a long span.
    std::optional<double> span;

private:
    void note(quint64 id, const QString& aim)
    {
        ids << id;
        requests << screen_ + aim;
    }
    const QString& screen_;
};

class Visits : public runevents::Listener {
public:
    void runStarted(const QDateTime&, const QString&) override {}
    void visitEnded(const runevents::Visit& v) override { visits << v; }
    void runEnded() override {}
    QList<runevents::Visit> visits;
};

const char* screenName(runtiming::Screen screen)
{
    switch (screen) {
    case runtiming::Screen::Picture:
        return "picture";
    case runtiming::Screen::Blank:
        return "blank";
    case runtiming::Screen::Fixation:
        return "cross";
    case runtiming::Screen::Instructions:
        return "text";
    }
    return "?";
}

// A visit as the lines below give it: record, response, reaction text, gap
// in ms (measured), presses in the gap, and when the picture left (ms after
// its onset).
QString line(const runevents::Visit& v)
{
    const char* how[] = {"press", "end", "close", "restart", "none", "timeout"};
    const auto ms = [](std::optional<qint64> us) { return us ? QString::number(double(*us) / 1000.0, 'f', 1) : QStringLiteral("-"); };
    return QStringLiteral("%1 %2 %3 gap %4 early %5 off %6")
        .arg(v.record, QLatin1String(how[int(v.response)]), v.reactionText.isEmpty() ? QStringLiteral("-") : v.reactionText,
             ms(v.gapUs), QString::number(v.earlyPresses),
             v.offsetUs && v.onsetUs ? ms(*v.offsetUs - *v.onsetUs) : QStringLiteral("-"));
}

} // namespace

// A run's trials through the timing alone: a display that counts frames, a
// clock set by hand, three records numbered 1, 2, 3. The timers run on the
// real clock for the span the hand-set clock says is left, so each step
// sets the clock where the display's report puts it.
class TestTrialFlow : public QObject {
    Q_OBJECT
private slots:
    // Steps (frames of the 60 Hz display; ms of the monotonic clock):
    //   present        the current record's turn begins
    //   show F         the display shows the last request at frame F (the
    //                  clock is set to that frame's moment)
    //   clock T        the clock reads T ms
    //   wait           for the next request or visit, from a timer
    //   press M        a press made and handled at M ms
    //   restart T      Restart at T ms
    // Requests: the screen the area showed at each, and the frame aimed at.
    void trials_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("visits");

        // The first gap is timed by the clock: no period is sure yet. The
        // second is 30 frames from its own, aimed at the display's frame.
        QTest::newRow("a fixation gap before every picture, counted in frames once the period is sure")
            << "kind=fixation gap=500"
            << QStringList{"present", "show 100", "clock 2200", "wait", "show 130", "press 2500", "show 170",
                           "clock 3310", "wait", "show 200", "press 3700"}
            << QStringList{"cross", "picture", "cross", "picture@200", "cross"}
            << QStringList{"1 press 0.334 gap 500.0 early 0 off -", "2 press 0.367 gap 500.0 early 0 off -"};
        QTest::newRow("the display's frames over a long span: the first gap is counted in frames too")
            << "kind=blank gap=500 span"
            << QStringList{"present", "show 100", "clock 2145", "wait", "show 130", "press 2500"}
            << QStringList{"blank", "picture@130", "blank"}
            << QStringList{"1 press 0.334 gap 500.0 early 0 off -"};
        QTest::newRow("a press in the gap is counted for the next picture and never timed")
            << "kind=blank gap=400"
            << QStringList{"present", "show 100", "clock 2100", "wait", "show 124", "press 2200", "show 170",
                           "press 2900", "clock 3220", "wait", "show 194", "press 3500"}
            << QStringList{"blank", "picture", "blank", "picture@194", "blank"}
            << QStringList{"1 press 0.134 gap 400.0 early 0 off -", "2 press 0.267 gap 400.0 early 1 off -"};
        QTest::newRow("a response window: the record times out, its cell stays empty, the next follows")
            << "window=600"
            << QStringList{"present", "show 60", "clock 1700", "wait", "show 102", "press 1800"}
            << QStringList{"picture", "picture", "picture"}
            << QStringList{"1 timeout - gap - early 0 off -", "2 press 0.100 gap - early 0 off -"};
        QTest::newRow("a press after the window closed is no response")
            << "window=600"
            << QStringList{"present", "show 60", "press 1610", "clock 1700", "wait"}
            << QStringList{"picture", "picture"}
            << QStringList{"1 timeout - gap - early 0 off -"};
        // The first picture's time is counted by the clock (no period is
        // sure yet), the second's in frames.
        QTest::newRow("a picture's duration: the background replaces it, the response is still timed")
            << "picture=300"
            << QStringList{"present", "show 60", "clock 1300", "wait", "show 78", "press 1700", "show 130",
                           "clock 2445", "wait", "show 148", "press 2700"}
            << QStringList{"picture", "blank", "picture", "blank@148", "picture"}
            << QStringList{"1 press 0.700 gap - early 0 off 300.0", "2 press 0.534 gap - early 0 off 300.0"};
        QTest::newRow("a response before the duration ends: nothing more replaces the picture")
            << "picture=300"
            << QStringList{"present", "show 60", "press 1100", "show 67", "clock 1500"}
            << QStringList{"picture", "picture"}
            << QStringList{"1 press 0.100 gap - early 0 off -"};
        QTest::newRow("instructions until a press, untimed; again after Restart")
            << "text kind=blank gap=200"
            << QStringList{"present", "show 10", "press 900", "show 75", "clock 1430", "wait", "show 87",
                           "restart 1600", "present", "show 100", "press 2000", "show 130"}
            << QStringList{"text", "blank", "picture@87", "text", "blank"}
            << QStringList{"1 restart - gap 200.0 early 0 off -"};
    }
    void trials()
    {
        QFETCH(QString, protocol);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, visits);

        RunProtocol p;
        bool span = false;
        for (const QString& word : protocol.split(' ')) {
            const QString key = word.section('=', 0, 0);
            const QString value = word.section('=', 1);
            if (key == u"kind")
                p.gap = value == u"fixation" ? protocol::Gap::Fixation : protocol::Gap::Blank;
            else if (key == u"gap")
                p.gapMinMs = p.gapMaxMs = value.toInt();
            else if (key == u"window")
                p.responseWindowMs = value.toInt();
            else if (key == u"picture")
                p.pictureMs = value.toInt();
            else if (key == u"span")
                span = true;
            else if (key == u"text")
                p.instructions = QStringLiteral("Press on each picture.");
        }

        qint64 nowUs = 0;
        Cells table;
        for (int r = 1; r <= 3; ++r) {
            table.cells[{0, r}] = QString::number(r);
            table.cells[{2, r}] = QStringLiteral("p%1.jpg").arg(r);
        }
        RunTiming timing(table, std::make_unique<ManualClock>(nowUs));
        QString screen = QStringLiteral("picture");
        timing.setScreenSwitch([&](runtiming::Screen s) { screen = QLatin1String(screenName(s)); });
        FramePresenter presenter(screen);
        if (span)
            presenter.span = FramePresenter::kPeriodMs;
        timing.setPresenters(&presenter, &presenter);
        timing.setProtocol(p);
        timing.setSeed(1);
        Visits log;
        timing.setListener(&log);
        int row = 1;
        connect(&timing, &RunTiming::responded, this, [&] {
            timing.beginVisit(++row);
            timing.pictureLoaded(false, false);
            timing.present(true);
        });
        timing.beginRun(QString());
        timing.beginVisit(row);
        timing.pictureLoaded(false, false);

        for (const QString& step : steps) {
            const QString what = step.section(' ', 0, 0);
            const qint64 arg = step.section(' ', 1).toLongLong();
            if (what == u"present") {
                timing.present(true);
            } else if (what == u"show") {
                nowUs = std::max(nowUs, FramePresenter::frameUs(quint64(arg)));
                presenter.show(quint64(arg));
            } else if (what == u"clock") {
                nowUs = arg * 1000;
            } else if (what == u"wait") {
                const qsizetype before = presenter.requests.size() + log.visits.size();
                QTRY_VERIFY_WITH_TIMEOUT(presenter.requests.size() + log.visits.size() > before, 5000);
            } else if (what == u"press") {
                nowUs = arg * 1000;
                timing.press(quint64(arg));
            } else if (what == u"restart") {
                nowUs = arg * 1000;
                timing.restart();
                timing.beginVisit(row = 1);
                timing.pictureLoaded(false, false);
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QCOMPARE(presenter.requests, requests);
        QStringList lines;
        for (const runevents::Visit& v : log.visits)
            lines << line(v);
        QCOMPARE(lines, visits);
        // A timed-out record has no time in its row; a timed one has its own.
        for (const runevents::Visit& v : log.visits)
            QCOMPARE(table.cells.value({3, v.row}), v.reactionText);
        QCOMPARE(timing.TimedOutRecords.size(), qsizetype(visits.filter(QStringLiteral(" timeout ")).size()));
    }

    // The gaps drawn from a seed: within the protocol's bounds, the same for
    // the same seed and position, and not all alike.
    void gapsFromTheSeed()
    {
        RunProtocol p;
        p.gap = protocol::Gap::Fixation;
        p.gapMinMs = 400;
        p.gapMaxMs = 800;
        QList<int> drawn;
        for (int position = 1; position <= 50; ++position) {
            const int ms = runorder::gapMs(p, 777, position);
            QVERIFY(ms >= 400 && ms <= 800);
            QCOMPARE(runorder::gapMs(p, 777, position), ms);
            drawn << ms;
        }
        QVERIFY(std::count(drawn.begin(), drawn.end(), drawn.first()) < 5);
        QVERIFY(runorder::gapMs(p, 778, 1) != drawn.first() || runorder::gapMs(p, 778, 2) != drawn.at(1));
        // Fixed, and none.
        p.gapMinMs = p.gapMaxMs = 500;
        QCOMPARE(runorder::gapMs(p, 777, 3), 500);
        p.gap = protocol::Gap::None;
        QCOMPARE(runorder::gapMs(p, 777, 3), 0);
    }
};
FLICKMARROW_TEST(TestTrialFlow)

#include "test_trialflow.moc"
