// Tests of the display timing check: frame intervals, refresh period, CSV, window.
#include "presentation/displaycheck.h"
#include "presentation/displaycheckwindow.h"
#include "support/paintrecorder.h"
#include "support/testmain.h"
#include "presentation/pictureview.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <numeric>

using displaycheck::Sample;

namespace {
// Times are in µs while the figures come out in ms, so 16'000 here is an interval of 16. Passing
// {} as the frame stands for a display without a frame counter, and the announced refresh is
// always left out.
Sample at(qint64 us, std::optional<quint64> frame, int missed = 0)
{
    return Sample{us, frame, missed, std::nullopt};
}
} // namespace

// The tests go from figures over hand-made samples, through text, CSV and a recorded plot, to the
// real window. The last two present frames on the running platform and wait up to 10 s for them.
class TestDisplayCheck : public QObject {
    Q_OBJECT
private slots:
    void figures_data()
    {
        QTest::addColumn<QList<Sample>>("samples");
        QTest::addColumn<QList<double>>("intervals");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("sd"); // negative: none
        QTest::addColumn<int>("missed");
        QTest::newRow("steady frames")
            << QList<Sample>{at(0, 10), at(16'000, 11), at(32'000, 12), at(48'000, 13)}
            << QList<double>{16, 16, 16} << 16.0 << 0.0 << 0;
        // A frame missed spans two periods: the interval shows it, the
        // refresh period does not.
        QTest::newRow("a frame missed")
            << QList<Sample>{at(0, 10), at(16'000, 11), at(48'000, 13, 1), at(64'000, 14)}
            << QList<double>{16, 32, 16} << 16.0 << 0.0 << 1;
        // 16 and 18 each lie 1 from their mean of 17, and the SD divides by n - 1: sqrt((1 + 1) /
        // 1) = sqrt(2). Dividing by n would give 1.
        QTest::newRow("jitter")
            << QList<Sample>{at(0, 1), at(16'000, 2), at(34'000, 3)}
            << QList<double>{16, 18} << 17.0 << std::sqrt(2.0) << 0;
        // Without a frame counter the intervals are the periods.
        QTest::newRow("no frame counter")
            << QList<Sample>{at(0, {}), at(25'000, {}), at(51'000, {})}
            << QList<double>{25, 26} << 25.5 << std::sqrt(0.5) << 0;
        // With a single interval n - 1 is zero, so there is no SD to give; -1 marks that for the
        // check below.
        QTest::newRow("one interval, no SD")
            << QList<Sample>{at(0, 5), at(16'667, 6)} << QList<double>{16.667} << 16.667 << -1.0 << 0;
    }
    void figures()
    {
        QFETCH(QList<Sample>, samples);
        QFETCH(QList<double>, intervals);
        QFETCH(double, mean);
        QFETCH(double, sd);
        QFETCH(int, missed);
        // The 2 is the number of frames that were not presented. It is handed in beside the
        // samples and must not change the other figures.
        const displaycheck::Summary s = displaycheck::summarize(samples, 2);
        QCOMPARE(s.presented, samples.size());
        QCOMPARE(s.notPresented, 2);
        // The sizes are compared first because a failed QCOMPARE leaves the function, which keeps
        // the loop below from reading past the shorter list.
        QCOMPARE(s.intervalsMs.size(), intervals.size());
        for (qsizetype i = 0; i < intervals.size(); ++i)
            QVERIFY(qAbs(s.intervalsMs[i] - intervals[i]) < 1e-9);
        QVERIFY(s.refreshMeanMs);
        // For the missed frame the 32 ms step runs from frame 11 to 13 and counts as 16 ms a
        // frame. A plain mean of 16, 32 and 16 would be 21.33.
        QVERIFY(qAbs(*s.refreshMeanMs - mean) < 1e-9);
        // Compared both ways: an SD has to be there when one is expected and absent when the row
        // says none.
        QCOMPARE(s.refreshSdMs.has_value(), sd >= 0);
        if (sd >= 0)
            QVERIFY(qAbs(*s.refreshSdMs - sd) < 1e-9);
        QCOMPARE(s.framesMissed, missed);
    }

    // Presentation feedback as a compositor that announces 60 Hz and
    // repaints every 19.96 ms sends it, without a frame counter: the
    // measured period is the frames', the announced one stands beside it in
    // the text and in every line of the file.
    void announcedBesideMeasured()
    {
        QList<Sample> samples;
        // The stamps are exactly 19,960 µs apart, so the SD is zero, and the announced 16.6667 ms
        // differs enough that a mix-up of the two shows.
        for (int i = 0; i < 5; ++i)
            samples << Sample{5'000'000 + i * 19'960, std::nullopt, 0, 16.6667};
        const displaycheck::Summary s = displaycheck::summarize(samples, 0);
        QVERIFY(s.refreshMeanMs && s.announcedRefreshMs);
        QVERIFY(qAbs(*s.refreshMeanMs - 19.96) < 1e-9);
        QVERIFY(qAbs(*s.announcedRefreshMs - 16.6667) < 1e-9);
        const displaycheck::Setting setting{QDateTime(QDate(2026, 3, 4), QTime(9, 8, 7), Qt::UTC), QStringLiteral("wayland"),
                                            true};
        QVERIFY2(displaycheck::text(setting, s).contains(QLatin1String("Refresh period: 19.960 ms (SD 0.000 ms), announced 16.667 ms\n")),
                 qPrintable(displaycheck::text(setting, s)));
        // Splitting at the line feed leaves the carriage return on each line and an empty piece
        // after the last one, which is why the loop below stops one short.
        const QList<QByteArray> lines = displaycheck::csv(setting, s, samples).split('\n');
        QVERIFY(lines[0].endsWith(",refresh_announced_ms\r"));
        for (qsizetype i = 1; i + 1 < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith("2026-03-04T09:08:07.000+00:00,wayland,yes,19.960,0.000,") && lines[i].endsWith(",16.667\r"),
                     lines[i].constData());
        // Without an announcement the text says nothing of one.
        QVERIFY(!displaycheck::text(setting, displaycheck::summarize({at(0, 1), at(16'667, 2)}, 0))
                     .contains(QLatin1String("announced")));
    }

    void nothingPresented()
    {
        const displaycheck::Summary s = displaycheck::summarize({}, 300);
        QCOMPARE(s.presented, 0);
        QVERIFY(!s.refreshMeanMs);
        QVERIFY(s.intervalsMs.isEmpty());
        // Text is also made from an empty summary, so it must cope with a missing mean instead of
        // reading it.
        QVERIFY(displaycheck::text({}, s).contains(QLatin1String("Refresh period: unknown")));
    }

    void csvReadsAsATable()
    {
        // check_start as a run log's run_start: milliseconds and the offset.
        displaycheck::Setting setting{QDateTime(QDate(2026, 3, 4), QTime(9, 8, 7, 45), Qt::OffsetFromUTC, -9000),
                                      QStringLiteral("present"), false};
        // Frames 40, 41 and 43 give steps of 16.667 ms and 33.333 / 2 = 16.6665 ms, so the period
        // prints as 16.667 and the SD, about 0.0004, as 0.000.
        const QList<Sample> samples{at(5'000'000, 40), at(5'016'667, 41), at(5'050'000, 43, 1)};
        const QByteArray csv = displaycheck::csv(setting, displaycheck::summarize(samples, 1), samples);
        const QList<QByteArray> lines = csv.split('\n');
        QCOMPARE(lines.size(), 5); // header, three frames, the empty rest after the last CR LF
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            QVERIFY(lines[i].endsWith('\r'));
            // A value that is missing still keeps its comma, otherwise the columns after it would
            // shift.
            QCOMPARE(lines[i].count(','), lines[0].count(','));
        }
        // The first frame has time 0 and no interval before it, hence the empty field ahead of
        // counter 40. The empty last field is the refresh period that was not announced.
        QCOMPARE(lines[1], QByteArray("2026-03-04T09:08:07.045-02:30,present,no,16.667,0.000,1,1,1,0,,40,0,\r"));
        // Times count from the first sample: 5'050'000 - 5'000'000 = 50000 µs. The interval stays
        // the full 33.333 ms although it spans two frames.
        QCOMPARE(lines[3], QByteArray("2026-03-04T09:08:07.045-02:30,present,no,16.667,0.000,1,1,3,50000,33.333,43,1,\r"));
        // The name uses the clock time at the setting's own offset, 09:08:07 and not 11:38:07 UTC,
        // and drops the milliseconds.
        QCOMPARE(displaycheck::fileName(setting.start), QStringLiteral("display-timing-20260304-090807.csv"));
    }

    // The check in its window, through the presenter the run window would
    // get on this display.
    // The plot's value axis has ticks at even steps between its ends, each
    // at its value's height, and a dashed line at the intervals' mean.
    void intervalPlotShowsTicksAndTheMean_data()
    {
        QTest::addColumn<QList<double>>("intervals");
        QList<double> steady;
        for (int i = 0; i < 60; ++i)
            steady << 16.667 + (i % 2 ? 0.21 : -0.19);
        QList<double> missed = steady;
        // One long interval stretches the axis to about twice the usual values, while the mean
        // moves only from 16.677 to about 16.958 ms.
        missed[20] = 33.33;
        // Equal intervals have no spread, yet the axis still needs a range above zero to place at
        // least three ticks.
        QList<double> wayland(40, 19.96);
        QTest::newRow("steady 60 Hz") << steady;
        QTest::newRow("a missed frame") << missed;
        QTest::newRow("all alike") << wayland;
    }
    void intervalPlotShowsTicksAndTheMean()
    {
        QFETCH(QList<double>, intervals);
        const QRect area(0, 0, 480, 180);
        PaintRecorder recorder(area.size());
        {
            // The inner scope ends the painter before the recorded lines and texts are read.
            QPainter painter(&recorder);
            presentation::paintIntervals(painter, area, intervals, QPalette());
        }
        // Ticks: the short lines left of the frame, with their numbers.
        QList<double> tickY;
        double frameLeft = 0;
        // A tick is known by being level and exactly 4 units long, so a new tick length in the
        // plot has to be followed here. The right ends give the edge that separates axis numbers
        // from other text.
        for (const PaintRecorder::Line& l : std::as_const(recorder.lines))
            if (l.line.dy() == 0 && qAbs(l.line.dx()) == 4) {
                tickY << l.line.y1();
                frameLeft = std::max(l.line.x1(), l.line.x2());
            }
        QList<QPair<double, double>> ticks; // (height, value)
        for (const PaintRecorder::Text& t : std::as_const(recorder.texts))
            if (t.box.right() <= frameLeft) {
                bool ok = false;
                const double v = t.text.toDouble(&ok);
                QVERIFY2(ok, qPrintable(t.text));
                ticks << qMakePair(t.box.center().y(), v);
            }
        QVERIFY2(ticks.size() >= 3, qPrintable(QString::number(ticks.size())));
        QCOMPARE(ticks.size(), tickY.size());
        // Heights grow downwards, so after sorting by height the largest value comes first and the
        // step below is positive.
        std::sort(ticks.begin(), ticks.end());
        std::sort(tickY.begin(), tickY.end());
        const double step = ticks[0].second - ticks[1].second;
        QVERIFY(step > 0);
        for (qsizetype i = 0; i < ticks.size(); ++i) {
            QVERIFY2(qAbs(ticks[i].first - tickY[i]) < 1.5, qPrintable(QString::number(ticks[i].second)));
            if (i > 0)
                QVERIFY(qAbs(ticks[i - 1].second - ticks[i].second - step) < 1e-6);
        }
        // The mean, named and drawn where the ticks put its value.
        const double mean = std::accumulate(intervals.begin(), intervals.end(), 0.0) / double(intervals.size());
        QVERIFY(recorder.text(QStringLiteral("dashed line: mean %1 ms").arg(mean, 0, 'f', 3)));
        const double perMs = (tickY.last() - tickY.first()) / (ticks.first().second - ticks.last().second);
        // Counts down from the top tick: with 18 ms at height 10 and 16 ms at height 110, perMs is
        // 50 and a mean of 17 belongs at height 60.
        const double meanY = tickY.first() + (ticks.first().second - mean) * perMs;
        int dashed = 0;
        for (const PaintRecorder::Line& l : std::as_const(recorder.lines))
            if (l.style == Qt::DashLine && l.line.dy() == 0) {
                ++dashed;
                QVERIFY2(qAbs(l.line.y1() - meanY) < 1.0, qPrintable(QStringLiteral("%1 for %2").arg(l.line.y1()).arg(meanY)));
                QVERIFY(qAbs(l.line.dx()) > area.width() / 2);
            }
        // Without this count a plot that draws no dashed line would pass, as the loop would have
        // checked nothing.
        QCOMPARE(dashed, 1);
    }

    void windowRunsTheCheck()
    {
        QTemporaryDir dir;
        // Neither of the two folders exists yet, so the window has to make the whole path before
        // it can save.
        const QString folder = dir.filePath(QStringLiteral("results/new"));
        presentation::DisplayCheckWindow check(folder, 40);
        QSignalSpy done(&check, &presentation::DisplayCheckWindow::checkFinished);
        check.show();
        // The wait sees only signals sent after it starts, so the check must finish from the event
        // loop and not inside show(). At 60 Hz, 40 frames take about 0.7 s.
        QVERIFY(done.wait(10'000));
        const displaycheck::Summary& s = check.summary();
        QCOMPARE(s.presented + s.notPresented, 40);
        QVERIFY(s.presented >= 38);
        QVERIFY(s.refreshMeanMs);
        const bool x11 = QGuiApplication::platformName() == u"xcb";
        if (x11) {
            // Xvfb's simulated 60 Hz, frame by frame.
            QVERIFY2(qAbs(*s.refreshMeanMs - 16.667) < 0.5, qPrintable(QString::number(*s.refreshMeanMs)));
            QVERIFY(check.resultText().contains(QLatin1String("Method: present")));
            QVERIFY(check.resultText().contains(QLatin1String("Compositor running: no")));
        }
        QVERIFY(check.findChild<presentation::IntervalPlot*>());
        QVERIFY(!check.writtenFile().isEmpty());
        QFile file(check.writtenFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One line for the header and one for each presented frame; frames not presented get no
        // line.
        QCOMPARE(file.readAll().count('\n'), s.presented + 1);
        QVERIFY(check.resultText().contains(QLatin1String("Saved as")));
    }

    void unwritableFolderIsSaidInTheWindow()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A folder that cannot be made: its parent is a file.
        presentation::DisplayCheckWindow check(blocker.fileName() + QStringLiteral("/results"), 4);
        QSignalSpy done(&check, &presentation::DisplayCheckWindow::checkFinished);
        check.show();
        // The check has to report its end even when saving fails, or this wait would run out.
        QVERIFY(done.wait(10'000));
        QVERIFY(check.writtenFile().isEmpty());
        QVERIFY(check.resultText().contains(QLatin1String("the figures were not saved")));
        // The label is found by its object name, so that name must stay. This checks what the
        // window displays, beyond what resultText() returns.
        QVERIFY(check.findChild<QLabel*>(QStringLiteral("results"))->text().contains(QLatin1String("not saved")));
    }
};
FLICKMARROW_TEST(TestDisplayCheck)

#include "test_displaycheck.moc"
