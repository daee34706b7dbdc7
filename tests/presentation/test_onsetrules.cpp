// Tests of the onset rules: judging display frame stamps, finding the refresh period.
#include "presentation/onsetrules.h"
#include "support/testmain.h"

using onsetrules::FrameReport;
using onsetrules::Verdict;

// Lets the test tables store and fetch these types as columns. The macro has to stand at global
// scope, ahead of the first use.
Q_DECLARE_METATYPE(onsetrules::Verdict)
Q_DECLARE_METATYPE(onsetrules::FrameReport)

// A stamp sequence as a display system would send it, judged by the rules
// every method shares.
class TestOnsetRules : public QObject {
    Q_OBJECT
private slots:
    void judge_data()
    {
        QTest::addColumn<FrameReport>("report");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<int>("missed");
        // Requested at 1 s, report arriving 20 ms later, a 16.667 ms refresh.
        const auto report = [](qint64 presentedAfterUs, std::optional<quint64> target, std::optional<quint64> frame) {
            // Only the stamp and the two counters vary; a case that needs another arrival time,
            // clock or refresh changes the returned copy.
            FrameReport r;
            r.requestUs = 1'000'000;
            r.presentedUs = r.requestUs + presentedAfterUs;
            r.receivedUs = r.requestUs + 20'000;
            r.targetFrame = target;
            r.frame = frame;
            r.refreshMs = 16.667;
            return r;
        };
        QTest::newRow("the next frame") << report(9'000, 100, 100) << Verdict::Accepted << 0;
        QTest::newRow("at the request itself") << report(0, 100, 100) << Verdict::Accepted << 0;
        QTest::newRow("at the report's arrival") << report(20'000, 100, 100) << Verdict::Accepted << 0;
        // The bounds are inclusive: 0 and 20'000 µs after the request pass, while one microsecond
        // outside on either side is refused.
        QTest::newRow("before the request") << report(-1, 100, 100) << Verdict::Refused << 0;
        QTest::newRow("after the report arrived") << report(20'001, 100, 100) << Verdict::Refused << 0;
        // Misses are the frame shown less the frame aimed at, 101 - 100 = 1, and do not by
        // themselves spoil the verdict.
        QTest::newRow("one frame missed") << report(18'000, 100, 101) << Verdict::Accepted << 1;
        QTest::newRow("no counter, no misses counted") << report(9'000, std::nullopt, std::nullopt) << Verdict::Accepted << 0;
        // 99 - 100 must count as 0; in unsigned arithmetic it would wrap to a huge number.
        QTest::newRow("counter behind the target") << report(9'000, 100, 99) << Verdict::Accepted << 0;
        {
            // Two periods after the request is still on time; past it, late.
            FrameReport r = report(33'334, 100, 102);
            // Moves the arrival behind the stamp. With the usual 20 ms the report would be refused
            // as stamped after its arrival, and lateness would not be tested.
            r.receivedUs = r.presentedUs + 500;
            // The limit is 2 x 16.667 ms = 33'334 µs, still on time; the row below is one
            // microsecond more. The row keeps its own copy, so `r` can be changed afterwards.
            QTest::newRow("two periods, on time") << r << Verdict::Accepted << 2;
            r = report(33'335, 100, 102);
            r.receivedUs = r.presentedUs + 500;
            QTest::newRow("past two periods, late") << r << Verdict::Late << 2;
            r = report(40'000, 100, 103);
            r.receivedUs = r.presentedUs + 500;
            r.refreshMs.reset();
            // Without a known refresh the limit is two 60 Hz periods, about 33.3 ms, which 40 ms
            // exceeds.
            QTest::newRow("late by the assumed 60 Hz") << r << Verdict::Late << 3;
            r.refreshMs = 25.0;
            // The same 40 ms stamp is within 2 x 25 ms = 50 ms, so the limit follows the reported
            // refresh.
            QTest::newRow("on time at a 40 Hz refresh") << r << Verdict::Accepted << 3;
        }
        FrameReport raw = report(9'000, 100, 100);
        // The stamp itself lies within the bounds, so the refusal can only come from the clock.
        raw.monotonicClock = false;
        QTest::newRow("another clock") << raw << Verdict::Refused << 0;
        FrameReport gone = report(9'000, 100, 100);
        gone.discarded = true;
        QTest::newRow("discarded") << gone << Verdict::Discarded << 0;
        // A discarded frame has no stamp worth checking.
        gone.presentedUs = 0;
        // A stamp of 0 lies before the request and would be refused if it were checked, so the
        // discard has to be decided first.
        QTest::newRow("discarded without a stamp") << gone << Verdict::Discarded << 0;
    }
    void judge()
    {
        QFETCH(FrameReport, report);
        QFETCH(Verdict, verdict);
        QFETCH(int, missed);
        const onsetrules::Judgement j = onsetrules::judge(report);
        QCOMPARE(j.verdict, verdict);
        QCOMPARE(j.framesMissed, missed);
    }

    // The refresh period from the frames seen: 60 Hz frames whose stamps
    // are late by the given µs; the one-frame steps at the start carry the
    // jitter of a busy server, the long steps later do not outvote it until
    // they exist.
    void refreshPeriod_data()
    {
        QTest::addColumn<QList<quint64>>("frames");
        QTest::addColumn<QList<qint64>>("lateUs");
        QTest::addColumn<double>("expectedMs");
        QTest::addColumn<double>("toleranceMs");
        // One stamp gives no step to measure; -1 stands for "no period".
        QTest::newRow("one frame only") << QList<quint64>{100} << QList<qint64>{0} << -1.0 << 0.0;
        QTest::newRow("exact one-frame steps") << QList<quint64>{100, 101, 102} << QList<qint64>{0, 0, 0} << 16.667
                                               << 0.01;
        // The short steps measure 18.167 ms each, the long one (60 x 16.667 - 4.5) / 60 = 16.592
        // ms. Only a result led by the long step stays within 0.1 ms; a plain mean of the four
        // would be about 17.8.
        QTest::newRow("stamps later frame by frame at the start, then one long step")
            << QList<quint64>{100, 101, 102, 103, 163} << QList<qint64>{0, 1500, 3000, 4500, 0} << 16.667 << 0.1;
        // The late stamp stretches one step to 16.767 ms and shortens the next to 16.567 ms; the
        // two errors must not show in the result.
        QTest::newRow("a late stamp among long steps")
            << QList<quint64>{100, 140, 180, 220} << QList<qint64>{0, 4000, 0, 0} << 16.667 << 0.01;
        // From 130 back to 90 the unsigned difference would wrap, so that pair must be left out;
        // 100 to 130 and 90 to 160 remain.
        QTest::newRow("a frame counter that went back is no step")
            << QList<quint64>{100, 130, 90, 160} << QList<qint64>{0, 0, 0, 0} << 16.667 << 0.01;
    }
    void refreshPeriod()
    {
        QFETCH(QList<quint64>, frames);
        QFETCH(QList<qint64>, lateUs);
        QFETCH(double, expectedMs);
        QFETCH(double, toleranceMs);
        std::deque<onsetrules::FrameStamp> seen;
        // The ideal time of the frame number plus the lateness given, in whole microseconds. Where
        // the counter goes back, the stamp goes back with it.
        for (qsizetype i = 0; i < frames.size(); ++i)
            seen.push_back({frames[i], qint64(double(frames[i]) * 16'666.67) + lateUs[i]});
        const std::optional<double> period = onsetrules::refreshMs(seen);
        // Returns here because there is no period to dereference below.
        if (expectedMs < 0) {
            QVERIFY(!period);
            return;
        }
        QVERIFY(period);
        QVERIFY2(qAbs(*period - expectedMs) <= toleranceMs, qPrintable(QString::number(*period)));
    }

    // Frames that showed pictures and frames noticed alone, each with its
    // stamps' lateness; the period from either kind, never a step between.
    void refreshPeriodFromTwoKinds_data()
    {
        QTest::addColumn<QList<quint64>>("presented");
        QTest::addColumn<QList<qint64>>("presentedLateUs");
        QTest::addColumn<QList<quint64>>("notified");
        QTest::addColumn<QList<qint64>>("notifiedLateUs");
        QTest::addColumn<double>("expectedMs");
        QTest::newRow("a notice and a picture of one frame stamped 29 ms apart")
            << QList<quint64>{101, 128} << QList<qint64>{29'000, 29'000} << QList<quint64>{100, 101}
            << QList<qint64>{0, 0} << 16.667;
        QTest::newRow("the notices span more frames")
            << QList<quint64>{101, 104} << QList<qint64>{0, 3'000} << QList<quint64>{100, 101, 160}
            << QList<qint64>{0, 0, 0} << 16.667;
        QTest::newRow("pictures only") << QList<quint64>{100, 130} << QList<qint64>{0, 0} << QList<quint64>{}
                                       << QList<qint64>{} << 16.667;
        QTest::newRow("one notice only") << QList<quint64>{} << QList<qint64>{} << QList<quint64>{100}
                                         << QList<qint64>{0} << -1.0;
    }
    void refreshPeriodFromTwoKinds()
    {
        QFETCH(QList<quint64>, presented);
        QFETCH(QList<qint64>, presentedLateUs);
        QFETCH(QList<quint64>, notified);
        QFETCH(QList<qint64>, notifiedLateUs);
        QFETCH(double, expectedMs);
        const auto stamps = [](const QList<quint64>& frames, const QList<qint64>& lateUs) {
            std::deque<onsetrules::FrameStamp> seen;
            for (qsizetype i = 0; i < frames.size(); ++i)
                seen.push_back({frames[i], qint64(double(frames[i]) * 16'666.67) + lateUs[i]});
            return seen;
        };
        const std::optional<double> period = onsetrules::refreshMs(stamps(presented, presentedLateUs), stamps(notified, notifiedLateUs));
        if (expectedMs < 0) {
            QVERIFY(!period);
            return;
        }
        QVERIFY(period);
        QVERIFY2(qAbs(*period - expectedMs) <= 0.05, qPrintable(QString::number(*period)));
    }

    // The server's reports fed to the history as they come ("n" a notice of
    // a frame asked for alone, "p" a frame that showed a picture; frame, and
    // µs late against a 60 Hz grid): the period it gives, the frame it
    // expects for a presentation requested `requestAfterUs` after the last
    // report's frame, and the frames missed by one then shown at `shown`.
    void frameHistory_data()
    {
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<double>("periodMs");
        QTest::addColumn<qint64>("requestAfterUs");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("missed");
        QTest::newRow("no report yet") << QStringList{} << -1.0 << qint64(0) << -1 << 100 << 0;
        QTest::newRow("a notice and a picture of one frame stamped 29 ms apart")
            << QStringList{"n 100 0", "p 101 29000", "n 101 0"} << 16.667 << qint64(5'000) << 102 << 102 << 0;
        QTest::newRow("a late notice among pictures")
            << QStringList{"p 100 0", "n 101 30000", "p 102 0", "p 103 0"} << 16.667 << qint64(5'000) << 104 << 104
            << 0;
        QTest::newRow("shown a frame later than expected")
            << QStringList{"n 100 0", "n 101 0"} << 16.667 << qint64(5'000) << 102 << 103 << 1;
        QTest::newRow("requested a period and more after the last frame")
            << QStringList{"n 100 0", "n 101 0"} << 16.667 << qint64(20'000) << 103 << 105 << 2;
        QTest::newRow("requested just before a frame")
            << QStringList{"n 100 0", "n 101 0"} << 16.667 << qint64(16'000) << 102 << 102 << 0;
        QTest::newRow("one notice: 60 Hz assumed")
            << QStringList{"n 100 0"} << -1.0 << qint64(17'000) << 102 << 102 << 0;
        QTest::newRow("the latest frame of either kind counts")
            << QStringList{"n 100 0", "n 101 0", "p 130 0", "n 160 0"} << 16.667 << qint64(1'000) << 161 << 162 << 1;
    }
    // The period that a span of time is counted in frames by: only over
    // frames far enough apart, where the first two alone may mislead.
    void spanPeriod()
    {
        onsetrules::FrameHistory history;
        // A notice at the first frame and one a frame later stamped early:
        // their step says 8 ms.
        history.note(100, 1'666'667, true);
        history.note(101, 1'674'667, true);
        QVERIFY(history.refreshMs().has_value());
        QVERIFY(!history.spanRefreshMs(20).has_value());
        // Twenty frames on, the span gives the display's own period.
        history.note(120, 2'000'000, true);
        QVERIFY(qAbs(*history.spanRefreshMs(20) - 16.6667) < 0.01);
        // Presentations over a longer span take over.
        history.note(130, 2'166'000, false);
        history.note(190, 3'166'000, false);
        QVERIFY(qAbs(*history.spanRefreshMs(20) - 16.6667) < 0.01);
        QVERIFY(!history.spanRefreshMs(100).has_value());
    }

    void frameHistory()
    {
        QFETCH(QStringList, reports);
        QFETCH(double, periodMs);
        QFETCH(qint64, requestAfterUs);
        QFETCH(int, expected);
        QFETCH(int, shown);
        QFETCH(int, missed);
        const auto onGrid = [](quint64 frame) { return qint64(double(frame) * 16'666.67); };
        onsetrules::FrameHistory history;
        quint64 last = 0;
        for (const QString& r : reports) {
            const QStringList parts = r.split(u' ');
            const quint64 frame = parts[1].toULongLong();
            history.note(frame, onGrid(frame) + parts[2].toLongLong(), parts[0] == u"n");
            last = std::max(last, frame);
        }
        const std::optional<double> period = history.refreshMs();
        QCOMPARE(period.has_value(), periodMs > 0);
        if (period)
            QVERIFY2(qAbs(*period - periodMs) <= 0.05, qPrintable(QString::number(*period)));
        const qint64 requestUs = onGrid(last) + requestAfterUs;
        const std::optional<quint64> frame = history.expectedFrame(requestUs);
        QCOMPARE(frame.has_value(), expected >= 0);
        if (!frame)
            return;
        QCOMPARE(*frame, quint64(expected));
        FrameReport report;
        report.requestUs = requestUs;
        report.presentedUs = onGrid(quint64(shown));
        report.receivedUs = report.presentedUs + 1'000;
        report.targetFrame = frame;
        report.frame = quint64(shown);
        report.refreshMs = period;
        QCOMPARE(onsetrules::judge(report).framesMissed, missed);
    }

    // Presentation feedback times fed as a Wayland compositor reports them:
    // pairs of a frame and the next commit's ("a b", µs; "a b f g" with the
    // frame counters). The period measured, or none (-1), and the steps kept.
    void frameSteps_data()
    {
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<double>("periodMs");
        QTest::addColumn<int>("kept");
        QTest::newRow("none yet") << QStringList{} << -1.0 << 0;
        QTest::newRow("a compositor announcing 60 Hz and repainting every 19.96 ms")
            << QStringList{"1000000 1019960", "2500000 2519960", "4000000 4019961"} << 19.96 << 3;
        QTest::newRow("commits that missed the next repaint are left out")
            << QStringList{"1000000 1019960", "2000000 2039920", "3000000 3039920", "4000000 4019960"} << 19.96 << 4;
        QTest::newRow("mostly missed: the shortest steps still tell a frame")
            << QStringList{"0 39920", "100000 139920", "200000 219960"} << 19.96 << 3;
        QTest::newRow("frame counters divide a step of two frames")
            << QStringList{"1000000 1033334 60 62", "2000000 2016667 120 121"} << 16.667 << 2;
        QTest::newRow("a step back in time or in frames is no step")
            << QStringList{"1000000 990000", "2000000 2016667 120 120"} << -1.0 << 0;
    }
    void frameSteps()
    {
        QFETCH(QStringList, pairs);
        QFETCH(double, periodMs);
        QFETCH(int, kept);
        onsetrules::FrameSteps steps;
        for (const QString& pair : pairs) {
            const QStringList n = pair.split(u' ');
            if (n.size() == 4)
                steps.note(n[0].toLongLong(), n[1].toLongLong(), n[2].toULongLong(), n[3].toULongLong());
            else
                steps.note(n[0].toLongLong(), n[1].toLongLong());
        }
        QCOMPARE(steps.size(), size_t(kept));
        const std::optional<double> period = steps.refreshMs();
        QCOMPARE(period.has_value(), periodMs > 0);
        if (period)
            QVERIFY2(qAbs(*period - periodMs) <= 0.002, qPrintable(QString::number(*period)));
    }

    // Only the recent steps count: a display that changed its rate is
    // measured at the new one once the old steps have gone.
    void frameStepsFollowTheDisplay()
    {
        onsetrules::FrameSteps steps;
        qint64 t = 0;
        for (size_t i = 0; i < onsetrules::FrameSteps::kSamples; ++i, t += 1'000'000)
            steps.note(t, t + 16'667);
        QVERIFY(qAbs(*steps.refreshMs() - 16.667) < 0.002);
        for (size_t i = 0; i < onsetrules::FrameSteps::kSamples; ++i, t += 1'000'000)
            steps.note(t, t + 8'333, quint64(2 * i), quint64(2 * i + 1));
        QVERIFY2(qAbs(*steps.refreshMs() - 8.333) < 0.002, qPrintable(QString::number(*steps.refreshMs())));
    }
};
FLICKMARROW_TEST(TestOnsetRules)

#include "test_onsetrules.moc"
