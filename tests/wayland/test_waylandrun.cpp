// A whole run in the program's own windows on a headless weston: the run
// window's pictures presented through Wayland presentation time, the
// subject's presses given to the picture area as the compositor would give
// them (headless weston has no seat to press with), and the run log read
// back from disk.
#include "presentation/paintpresenter.h"
#include "presentation/presenter.h"
#ifdef FLICKMARROW_WAYLAND
#include "presentation/waylandpresenter.h"
#endif
#include "results/logreader.h"
#include "settings/optionsform.h"
#include "support/testmain.h"
#include "presentation/pictureview.h"
#include "testrun/runclock.h"
#include "testrun/runfixture.h"
#include "westonsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <map>
#include <vector>

namespace {

qint64 number(const std::map<QString, QString>& row, const char* column)
{
    return row.at(QString::fromLatin1(column)).toLongLong();
}

} // namespace

class TestWaylandRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QString missing = westonMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY2(QGuiApplication::platformName().startsWith(QLatin1String("wayland")),
                 qPrintable(QGuiApplication::platformName()));
    }

    // Eight records answered one after another: every onset in the log is
    // the compositor's (a repaint in weston's own timeline, within 1 ms),
    // every reaction time runs from it to the press, and the refresh period
    // logged is the one measured (weston's own frame step), not the one
    // weston announces.
    void onsetsAreTheCompositorsRepaints()
    {
        RunFixture run;
        run.form().setClock(std::make_unique<SteadyRunClock>());
        run.clock = nullptr;
        OptionsForm->bufferCheckBox->setChecked(false);
        QStringList files;
        for (int i = 0; i < 8; ++i)
            files << run.picture(QStringLiteral("p%1.bmp").arg(i + 1), QColor::fromHsv(i * 45, 200, 220));
        run.records(files);
        run.app.attachRunLog();
        QCOMPARE(run.form().presenter().method(), presentation::Method::Wayland);

        // The run's start lies between these two moments.
        qint64 startedAfterUs = 0;
        qint64 startedBeforeUs = 0;
        run.onRun([&](TRunForm& f) {
            startedBeforeUs = presentation::monotonicUs();
            for (int record = 1; record <= files.size(); ++record) {
                QTRY_VERIFY_WITH_TIMEOUT(
                    run.grid().selection().top == record && !f.clockAwaitsPaint() && f.StartTime, 5000);
#ifdef FLICKMARROW_WAYLAND
                // A subject answers a while after the picture came: by then
                // the frame after it has been measured.
                if (record == 1) {
                    auto* wayland = dynamic_cast<presentation::WaylandPresenter*>(&f.presenter());
                    QVERIFY(wayland);
                    QTRY_VERIFY_WITH_TIMEOUT(wayland->refreshMs(), 5000);
                }
#endif
                // The subject answers once the picture is on screen, as the
                // compositor would deliver the press: stamped when made.
                run.queuePress(quint64(presentation::monotonicUs() / 1000));
                QCoreApplication::sendPostedEvents();
            }
            QTRY_VERIFY(!f.isVisible());
        });
        startedAfterUs = presentation::monotonicUs();
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);

        const QStringList logs = QDir(run.app.path(QStringLiteral("results"))).entryList({QStringLiteral("*.csv")});
        QCOMPARE(logs.size(), 1);
        const auto rows = logRows(run.app.path(QStringLiteral("results/") + logs.first()));
        QCOMPARE(rows.size(), files.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            QCOMPARE(r.at("record"), QString::number(i + 1));
            QCOMPARE(r.at("shown"), QStringLiteral("yes"));
            QCOMPARE(r.at("response"), QStringLiteral("press"));
            QCOMPARE(r.at("onset_mode"), QStringLiteral("wayland"));
            QCOMPARE(number(r, "reaction_ms"), number(r, "response_ms") - number(r, "onset_ms"));
            QCOMPARE(number(r, "onset_ms"), number(r, "onset_us") / 1000);
            QCOMPARE(number(r, "response_us"), number(r, "response_ms") * 1000);
            // Measured once the first picture's next frame came.
            QCOMPARE(r.at("refresh_ms").isEmpty(), i == 0);
        }

        // The log's onsets count from the run's start; weston's repaints are
        // CLOCK_MONOTONIC. Some start within the bounds must put every onset
        // within 1 ms of a repaint of weston's.
        const std::vector<qint64> repaints = westonRepaintsUs();
        QVERIFY(!repaints.empty());
        const auto nearRepaint = [&](qint64 us) {
            return std::any_of(repaints.begin(), repaints.end(), [&](qint64 t) { return qAbs(t - us) <= 1000; });
        };
        const qint64 firstOnsetUs = number(rows.first(), "onset_us");
        bool matched = false;
        qint64 start = 0;
        for (qint64 repaint : repaints) {
            start = repaint - firstOnsetUs;
            if (start < startedAfterUs - 1000 || start > startedBeforeUs + 1000)
                continue;
            matched = std::all_of(rows.begin(), rows.end(),
                                  [&](const auto& r) { return nearRepaint(start + number(r, "onset_us")); });
            if (matched)
                break;
        }
        QVERIFY2(matched, "the onsets in the log are not weston's repaints");

        // weston repaints on a grid of its own period, each frame at most
        // once; on a busy machine its repaint timer comes late now and then,
        // so its steps spread. The logged period is measured from those
        // repaints: each record's lies among weston's steps during the run
        // (never the announced period, unless weston keeps it), the first
        // records' possibly a whole number of them, and the run's middle
        // value lies between weston's shortest and middle steps.
        const auto first = std::find_if(repaints.begin(), repaints.end(),
                                        [&](qint64 t) { return qAbs(t - (start + firstOnsetUs)) <= 1000; });
        QVERIFY(first != repaints.end() && repaints.end() - first > 3);
        const qint64 lastUs = start + number(rows.last(), "onset_us");
        std::vector<double> steps;
        for (auto it = first; it + 1 != repaints.end() && *it <= lastUs; ++it)
            steps.push_back(double(*(it + 1) - *it) / 1000.0);
        std::sort(steps.begin(), steps.end());
        const double shortest = steps.front(), longest = steps.back();
        const double westonMs = steps[steps.size() / 2];
        std::vector<double> logged;
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const double ms = rows[i].at("refresh_ms").toDouble();
            logged.push_back(ms);
            // Where the presenter's repeat commits all missed a repaint
            // while its first steps were measured, a record gives two or
            // three of weston's frames.
            const auto among = [&](int frames) { return ms >= frames * shortest - 1.0 && ms <= frames * longest + 1.0; };
            QVERIFY2(among(1) || (i < 4 && (among(2) || among(3))),
                     qPrintable(QStringLiteral("record %1: refresh_ms %2, weston's steps %3 to %4 ms")
                                    .arg(i + 1)
                                    .arg(ms)
                                    .arg(shortest)
                                    .arg(longest)));
        }
        std::sort(logged.begin(), logged.end());
        const double middle = logged[logged.size() / 2];
        QVERIFY2(middle >= shortest - 1.0 && middle <= westonMs + std::max(2.0, 0.15 * westonMs),
                 qPrintable(QStringLiteral("middle refresh_ms %1, weston's steps %2 (shortest) to %3 ms (middle)")
                                .arg(middle)
                                .arg(shortest)
                                .arg(westonMs)));
    }

    // A blank gap of 300 ms before each picture: the picture is committed
    // after the frame before the one nearest the gap's end (earlier by the
    // frames weston was seen to take), so the gaps as measured lie within
    // one of weston's frames of 300 ms, and both a gap's own onset and its
    // picture's are weston's repaints.
    void gapsLandOnTheFrameNearestTheirEnd()
    {
        RunFixture run;
        run.form().setClock(std::make_unique<SteadyRunClock>());
        run.clock = nullptr;
        OptionsForm->bufferCheckBox->setChecked(false);
        QStringList files;
        for (int i = 0; i < 6; ++i)
            files << run.picture(QStringLiteral("g%1.bmp").arg(i + 1), QColor::fromHsv(i * 60, 200, 220));
        run.records(files);
        run.app.attachRunLog();
        run.form().session().setSettingsSource([] {
            RunSettings settings = OptionsForm->runSettings();
            settings.protocol.gap = protocol::Gap::Blank;
            settings.protocol.gapMinMs = settings.protocol.gapMaxMs = 300;
            return settings;
        });
        run.onRun([&](TRunForm& f) {
            for (int record = 1; record <= files.size(); ++record) {
                QTRY_VERIFY_WITH_TIMEOUT(
                    run.grid().selection().top == record && !f.clockAwaitsPaint() && f.StartTime, 5000);
                run.queuePress(quint64(presentation::monotonicUs() / 1000));
                QCoreApplication::sendPostedEvents();
            }
            QTRY_VERIFY(!f.isVisible());
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);

        const auto rows = logRows(onlyLog(run.app.path(QStringLiteral("results"))));
        QCOMPARE(rows.size(), files.size());
        const std::vector<qint64> repaints = westonRepaintsUs();
        QVERIFY(repaints.size() > 3);
        std::vector<double> steps;
        for (size_t i = 1; i < repaints.size(); ++i)
            steps.push_back(double(repaints[i] - repaints[i - 1]) / 1000.0);
        std::sort(steps.begin(), steps.end());
        const double frameMs = steps[steps.size() / 2];
        const auto isRepaint = [&](double us) {
            return std::any_of(repaints.begin(), repaints.end(), [&](qint64 t) { return qAbs(double(t) - us) <= 1000.0; });
        };
        // The run's start on weston's clock: the one that puts the first
        // onset on a repaint and every other onset too.
        bool matched = false;
        for (qint64 repaint : repaints) {
            const double start = double(repaint) - double(number(rows.first(), "onset_us"));
            matched = std::all_of(rows.begin(), rows.end(), [&](const auto& r) {
                const double onset = start + double(number(r, "onset_us"));
                return isRepaint(onset) && isRepaint(onset - r.at("gap_ms").toDouble() * 1000.0);
            });
            if (matched)
                break;
        }
        QVERIFY2(matched, "the pictures' or the gaps' onsets are not weston's repaints");
        // Each gap within two of weston's frames of the one drawn (the first
        // comes before the program has seen how many frames the compositor
        // takes to show a commit, and a busy machine's compositor misses a
        // repaint now and then), their middle value within one.
        std::vector<double> gaps;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const double gap = rows[i].at("gap_ms").toDouble();
            gaps.push_back(gap);
            QVERIFY2(qAbs(gap - 300.0) <= 2.0 * frameMs + 1.0,
                     qPrintable(QStringLiteral("record %1: gap %2 ms, weston's frame %3 ms").arg(i + 1).arg(gap).arg(frameMs)));
        }
        std::sort(gaps.begin(), gaps.end());
        QVERIFY2(qAbs(gaps[gaps.size() / 2] - 300.0) <= frameMs + 1.0,
                 qPrintable(QStringLiteral("middle gap %1 ms, weston's frame %2 ms").arg(gaps[gaps.size() / 2]).arg(frameMs)));
    }
};
FLICKMARROW_TEST(TestWaylandRun)

#include "test_waylandrun.moc"
