// Tests of run timing without a window: onsets, presses, visits and input stamps.
#include "manualclock.h"
#include "support/testmain.h"
#include "testrun/inputstamps.h"
#include "testrun/reactiontime.h"
#include "testrun/runclock.h"
#include "testrun/runlog.h"
#include "testrun/runtiming.h"

#include <QMap>
#include <QTest>

namespace {

// A presenter that reports when the test says, or during the call.
class ScriptedPresenter : public presentation::Presenter {
public:
    ScriptedPresenter(presentation::Method method, QString name, QStringList& requests)
        : method_(method), name_(std::move(name)), requests_(requests)
    {
    }
    presentation::Method method() const override { return method_; }
    void present(quint64 id) override
    {
        ids << id;
        requests_ << name_;
        if (reportNowUs)
            report(id, (*reportNowUs)());
    }
    void report(quint64 id, qint64 us)
    {
        presentation::Onset onset;
        onset.method = method_;
        onset.monoUs = us;
        emit presented(id, onset);
    }
    void discard(quint64 id) { emit notPresented(id, QStringLiteral("discarded")); }
    void fallBackToPaint() override { requests_ << name_ + QStringLiteral(" gives way"); }

    QList<quint64> ids;
    // Set: reports during present() at the moment it gives.
    std::function<qint64()>* reportNowUs = nullptr;

private:
    presentation::Method method_;
    QString name_;
    QStringList& requests_;
};

class Visits : public runevents::Listener {
public:
    void runStarted(const QDateTime&, const QString&) override {}
    void visitEnded(const runevents::Visit& v) override
    {
        const auto us = [](std::optional<qint64> t) { return t ? QString::number(*t) : QStringLiteral("-"); };
        const char* how[] = {"press", "end", "close", "restart", "none", "timeout"};
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(v.record, v.shown ? "shown" : "not-shown", QLatin1String(how[int(v.response)]),
                          us(v.onsetUs), us(v.responseUs),
                          v.onset ? presentation::methodName(v.onset->method) : QStringLiteral("-"));
        visits << v;
    }
    void runEnded() override {}
    QStringList lines;
    QList<runevents::Visit> visits;
};

// "250.5" milliseconds as microseconds.
qint64 usOf(const QString& ms)
{
    return qint64(ms.toDouble() * 1000.0 + 0.5);
}

} // namespace

// The run's timing without a window: scripted presenters, a clock set by
// hand and a table of three records numbered 10, 20, 30.
class TestRunTiming : public QObject {
    Q_OBJECT
private slots:
    // Steps (times in ms of the monotonic clock, the run starting at 0):
    //   present / hidden      the current picture is put on screen (the area
    //                         is on screen, or not yet)
    //   shown                 the area came on screen
    //   onset T / stale T     the presenter reports the last request (or the
    //                         one before it) presented at T
    //   discard               the last request was not presented
    //   press M@H             a press made at M, handled at H ("?" for a
    //                         stamp of no known clock)
    //   video T               a video appears over the picture at T
    //   videopress M@H        a press on the video
    //   stopvideo             the video goes; the picture is presented
    //   restart T / close T   Restart, or the window closes, at T
    // Visits: record, shown, response, onset µs, response µs, method.
    void eventSequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("visits");
        QTest::addColumn<QString>("requests"); // which presenter was asked: the method's (P), paint's (F)
        QTest::addColumn<QString>("video");    // what each press on the video did

        QTest::newRow("reported during the call")
            << QStringList{"sync", "now 100.25", "present", "press 600@605"}
            << QStringList{"10 shown press 100250 600000 present"} << "P"
            << "";
        QTest::newRow("a press waits for the report and counts against the onset")
            << QStringList{"present", "press 300@310", "onset 250.5"}
            << QStringList{"10 shown press 250500 300000 present"} << "P"
            << "";
        QTest::newRow("a waiting press made before the onset belongs to the picture before")
            << QStringList{"present", "press 200@260", "onset 250", "press 400@401"}
            << QStringList{"10 shown press 250000 400000 present"} << "P"
            << "";
        QTest::newRow("a waiting press made in the onset's own millisecond counts")
            << QStringList{"present", "press 250@260", "onset 250.9", "present", "onset 400", "press 500@500"}
            << QStringList{"10 shown press 250900 250000 present", "20 shown press 400000 500000 present"} << "P P"
            << "";
        QTest::newRow("two presses waiting for one report: the first answers, the second is spent")
            << QStringList{"present", "press 300@305", "press 320@325", "onset 250", "present", "onset 600",
                           "press 700@700"}
            << QStringList{"10 shown press 250000 300000 present", "20 shown press 600000 700000 present"} << "P P"
            << "";
        QTest::newRow("a press before the onset, handled after it, does not count")
            << QStringList{"present", "onset 250", "press 240@300", "press 500@500"}
            << QStringList{"10 shown press 250000 500000 present"} << "P"
            << "";
        QTest::newRow("a discarded frame is no onset: presented again")
            << QStringList{"present", "press 260@262", "discard", "onset 270", "press 500@500"}
            << QStringList{"10 shown press 270000 500000 present"} << "P P"
            << "";
        QTest::newRow("discarded twice: paint and flush, and the log says so")
            << QStringList{"present", "discard", "now 290", "discard", "press 400@400"}
            << QStringList{"10 shown press 290000 400000 paint"} << "P P P gives way F"
            << "";
        QTest::newRow("a report for an earlier request is no onset")
            << QStringList{"present", "present", "stale 200", "press 250@250", "onset 300", "press 450@450"}
            << QStringList{"10 shown press 300000 450000 present"} << "P P"
            << "";
        QTest::newRow("closed before the report: not shown, no time")
            << QStringList{"present", "press 300@300", "close 400"} << QStringList{"10 not-shown close - - -"} << "P"
            << "";
        QTest::newRow("end after the onset writes the running time")
            << QStringList{"present", "onset 100", "close 1100"}
            << QStringList{"10 shown close 100000 1100000 present"} << "P"
            << "";
        QTest::newRow("restart while the report is outstanding drops the waiting press")
            << QStringList{"present", "press 150@150", "restart 160", "present", "onset 200", "press 700@700"}
            << QStringList{"10 not-shown restart - - -", "10 shown press 200000 700000 present"} << "P P"
            << "";
        QTest::newRow("the window opens after the picture was loaded")
            << QStringList{"hidden", "press 50@50", "shown", "onset 100", "press 300@300"}
            << QStringList{"10 shown press 100000 300000 present"} << "P"
            << "";
        QTest::newRow("a stamp of no known clock counts when handled")
            << QStringList{"present", "onset 100", "press ?@350"}
            << QStringList{"10 shown press 100000 350000 present"} << "P"
            << "";
        QTest::newRow("video: a press made before it appeared leaves it, one after stops it")
            << QStringList{"video 100", "videopress 90@120", "videopress 130@140", "onset 150", "press 400@400"}
            << QStringList{"10 shown press 150000 400000 present"} << "P"
            << "keeps stops";
        QTest::newRow("closed with the video over the picture: not shown")
            << QStringList{"video 100", "close 200"} << QStringList{"10 not-shown close - - -"} << ""
            << "";
        QTest::newRow("two records, the second's report late")
            << QStringList{"present", "onset 100", "press 400@400", "present", "press 450@455", "onset 433.3"}
            << QStringList{"10 shown press 100000 400000 present", "20 shown press 433300 450000 present"} << "P P"
            << "";
    }
    void eventSequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, visits);
        QFETCH(QString, requests);
        QFETCH(QString, video);

        qint64 nowUs = 0;
        Cells table;
        for (int r = 1; r <= 3; ++r) {
            table.cells[{0, r}] = QString::number(r * 10);
            table.cells[{2, r}] = QStringLiteral("p%1.jpg").arg(r);
        }
        RunTiming timing(table, std::make_unique<ManualClock>(nowUs));
        QStringList asked;
        ScriptedPresenter presenter(presentation::Method::Present, QStringLiteral("P"), asked);
        ScriptedPresenter fallback(presentation::Method::Paint, QStringLiteral("F"), asked);
        std::function<qint64()> now = [&] { return nowUs; };
        fallback.reportNowUs = &now;
        timing.setPresenters(&presenter, &fallback);
        bool covered = false;
        timing.setCoveredQuery([&] { return covered; });
        Visits log;
        timing.setListener(&log);
        int row = 1;
        connect(&timing, &RunTiming::responded, this, [&] {
            timing.beginVisit(++row);
            timing.pictureLoaded(false, false);
        });
        timing.beginRun(QString());
        timing.beginVisit(row);
        timing.pictureLoaded(false, false);
        QStringList videoPresses;

        for (const QString& step : steps) {
            const QStringList parts = step.split(' ');
            const QString what = parts[0];
            const QString arg = parts.value(1);
            if (what == QLatin1String("sync")) {
                presenter.reportNowUs = &now;
            } else if (what == QLatin1String("now")) {
                nowUs = usOf(arg);
            } else if (what == QLatin1String("present") || what == QLatin1String("hidden")) {
                timing.present(what == QLatin1String("present"));
            } else if (what == QLatin1String("shown")) {
                timing.windowShown();
            } else if (what == QLatin1String("onset") || what == QLatin1String("stale")) {
                QVERIFY(presenter.ids.size() >= (what == QLatin1String("stale") ? 2 : 1));
                const quint64 id = presenter.ids.value(presenter.ids.size() - (what == QLatin1String("stale") ? 2 : 1));
                nowUs = std::max(nowUs, usOf(arg));
                presenter.report(id, usOf(arg));
            } else if (what == QLatin1String("discard")) {
                presenter.discard(presenter.ids.last());
            } else if (what == QLatin1String("press") || what == QLatin1String("videopress")) {
                const QStringList mh = arg.split('@');
                nowUs = usOf(mh[1]);
                const quint64 stamp = mh[0] == QLatin1String("?") ? 0 : quint64(mh[0].toLongLong());
                if (what == QLatin1String("press"))
                    timing.press(stamp);
                else if (timing.videoPressCounts(stamp)) {
                    videoPresses << QStringLiteral("stops");
                    covered = false;
                    timing.present(true);
                } else {
                    videoPresses << QStringLiteral("keeps");
                }
            } else if (what == QLatin1String("video")) {
                nowUs = usOf(arg);
                covered = true;
                timing.present(true);
            } else if (what == QLatin1String("restart")) {
                nowUs = usOf(arg);
                timing.restart();
                timing.beginVisit(row = 1);
                timing.pictureLoaded(false, false);
            } else if (what == QLatin1String("close")) {
                nowUs = usOf(arg);
                timing.close(runevents::Response::Close);
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QCOMPARE(log.lines, visits);
        QCOMPARE(asked.join(' '), requests);
        QCOMPARE(videoPresses.join(' '), video);
        // Every time written is the press moment less the onset, to the
        // millisecond, in the record's own row.
        for (const runevents::Visit& v : log.visits) {
            if (v.reactionText.isEmpty())
                continue;
            const qint64 span = *v.responseMs - *v.onsetMs;
            const qint64 written = *reactiontime::textToMs(v.reactionText);
            QCOMPARE(written, span);
            QCOMPARE(table.cells.value({3, v.row}), v.reactionText);
            QVERIFY(qAbs(*v.responseUs - *v.onsetUs - span * 1000) < 1000);
        }
    }

    // Onsets and presses around millisecond boundaries, the clock at noon
    // (where a span taken from day fractions reads a millisecond short) and
    // the run starting inside a millisecond: the log's line holds
    // reaction_ms = response_ms - onset_ms, the table's text is that span,
    // and each whole-ms time is its µs time rounded down.
    void millisecondColumnsAgree_data()
    {
        QTest::addColumn<qint64>("runStartUs");
        QTest::addColumn<qint64>("onsetUs");
        QTest::addColumn<qint64>("pressMs");
        QTest::addColumn<qint64>("reactionMs");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, qint64 start, qint64 onset, qint64 press, qint64 ms, const char* text) {
            QTest::newRow(name) << start << onset << press << ms << QString::fromLatin1(text);
        };
        row("315 ms from a whole ms", 0, 1'400'000, 1'715, 315, "0.315");
        row("315 ms from the last µs of a ms", 0, 1'400'999, 1'715, 315, "0.315");
        row("1,005 ms", 0, 2'000'000, 3'005, 1'005, "1.5");
        row("a press in the onset's own ms", 0, 250'900, 250, 0, "0");
        row("the run started late in its ms", 600, 1'400'300, 1'715, 315, "0.315");
        row("the run started in the ms's last µs", 999, 1'000'000, 1'523, 523, "0.523");
        row("the onset in the run's first ms", 400, 700, 1'258, 1'258, "1.258");
        row("a minute", 300, 1'000'500, 61'000, 60'000, "1:0");
        row("a ms under a minute", 300, 1'000'500, 60'999, 59'999, "59.999");
    }
    void millisecondColumnsAgree()
    {
        QFETCH(qint64, runStartUs);
        QFETCH(qint64, onsetUs);
        QFETCH(qint64, pressMs);
        QFETCH(qint64, reactionMs);
        QFETCH(QString, text);

        qint64 nowUs = runStartUs;
        Cells table;
        table.cells[{0, 1}] = QStringLiteral("1");
        RunTiming timing(table, std::make_unique<ManualClock>(nowUs));
        QStringList asked;
        ScriptedPresenter presenter(presentation::Method::Present, QStringLiteral("P"), asked);
        timing.setPresenters(&presenter, &presenter);
        Visits visits;
        timing.setListener(&visits);
        timing.beginRun(QString());
        timing.beginVisit(1);
        timing.pictureLoaded(false, false);
        timing.present(true);
        nowUs = onsetUs;
        presenter.report(presenter.ids.last(), onsetUs);
        nowUs = (pressMs + 3) * 1000;
        timing.press(quint64(pressMs));
        QCOMPARE(visits.visits.size(), 1);

        const QStringList names = QString::fromUtf8(runlog::header()).trimmed().split(QLatin1Char(','));
        const QStringList cells = QString::fromUtf8(runlog::line(QStringLiteral("start"), visits.visits[0])).trimmed().split(QLatin1Char(','));
        QCOMPARE(cells.size(), names.size());
        const auto cell = [&](const char* name) { return cells[names.indexOf(QLatin1String(name))]; };
        const auto number = [&](const char* name) { return cell(name).toLongLong(); };
        QCOMPARE(cell("reaction_text"), text);
        QCOMPARE(table.cells.value({3, 1}), text);
        QCOMPARE(number("reaction_ms"), reactionMs);
        QCOMPARE(number("response_ms") - number("onset_ms"), reactionMs);
        QCOMPARE(number("onset_ms"), runclock::floorMs(number("onset_us")));
        QCOMPARE(number("response_us"), number("response_ms") * 1000);
        // The µs span rounded up, as the press is known to the whole ms.
        QCOMPARE(-runclock::floorMs(number("onset_us") - number("response_us")), reactionMs);
    }

    // A picture that never reached the screen is named after the run, by
    // the record's number, and gets no time even if an old one stood there.
    void notShownRecordsByNumber()
    {
        qint64 nowUs = 0;
        Cells table;
        table.cells[{0, 1}] = QStringLiteral("10");
        table.cells[{0, 2}] = QStringLiteral("20");
        table.cells[{3, 2}] = QStringLiteral("9.999");
        RunTiming timing(table, std::make_unique<ManualClock>(nowUs));
        timing.beginRun(QString());
        timing.beginVisit(2);
        timing.pictureNotShown();
        QVERIFY(!timing.StartTime);
        QCOMPARE(table.cells.value({3, 2}), QString());
        QCOMPARE(timing.recordNumbers(timing.NotShownRecords), QStringList{"20"});
    }

    // Placing input stamps: X11's on the monotonic clock as they stand;
    // stamps of another clock (weston's CLOCK_REALTIME) by the offset
    // learned from the events; after a jump of that clock, learned afresh.
    // Each row: events as "stamp@arrival" (arrival in monotonic ms), and the
    // age each gets ("-": cannot be placed, counts when handled).
    void inputStamps_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("ages");
        const qint64 mono = 5'000'000;                             // monotonic ms since boot
        const qint64 wall = 1'797'000'000'000 % (qint64(1) << 32); // low 32 bits of a realtime ms stamp
        const auto ev = [](qint64 stamp, qint64 arrival) { return QStringLiteral("%1@%2").arg(stamp).arg(arrival); };
        QTest::newRow("X11: the monotonic clock") << QStringList{ev(mono - 3, mono), ev(mono + 997, mono + 1000)}
                                                  << QStringList{"3", "3"};
        QTest::newRow("no stamp") << QStringList{ev(0, mono)} << QStringList{"-"};
        QTest::newRow("realtime: learned from the quickest event")
            << QStringList{ev(wall, mono), ev(wall + 1000, mono + 1000 + 120), ev(wall + 2000, mono + 2000 + 4),
                           ev(wall + 3000, mono + 3000 + 54)}
            << QStringList{"-", "120", "4", "54"};
        QTest::newRow("realtime: a handling delay the first time is unlearned")
            << QStringList{ev(wall, mono + 300), ev(wall + 1000, mono + 1000 + 2), ev(wall + 2000, mono + 2000 + 150)}
            << QStringList{"-", "0", "148"};
        QTest::newRow("realtime set back by 5 s: learned afresh")
            << QStringList{ev(wall, mono), ev(wall + 1000, mono + 1000 + 10), ev(wall + 2000 - 5000, mono + 2000),
                           ev(wall + 3000 - 5000, mono + 3000 + 40)}
            << QStringList{"-", "10", "-", "40"};
        // Not a step backwards (the stamps still rise), but the offset grew
        // by far more than any wait in the queue.
        QTest::newRow("realtime set back by 70 s between events 100 s apart: learned afresh")
            << QStringList{ev(wall, mono), ev(wall + 1000, mono + 1000 + 10),
                           ev(wall + 1000 + 100'000 - 70'000, mono + 1000 + 100'000),
                           ev(wall + 2000 + 100'000 - 70'000, mono + 2000 + 100'000 + 25)}
            << QStringList{"-", "10", "-", "25"};
        QTest::newRow("realtime set ahead by 5 s: the smaller offset at once")
            << QStringList{ev(wall, mono), ev(wall + 1000 + 5000, mono + 1000), ev(wall + 2000 + 5000, mono + 2000 + 30)}
            << QStringList{"-", "0", "30"};
        const qint64 top = (qint64(1) << 32) - 1;
        QTest::newRow("realtime wraps at 2^32")
            << QStringList{ev(top - 500, mono), ev(top, mono + 500 + 7), ev(499, mono + 1000 + 20)}
            << QStringList{"-", "7", "20"};
        QTest::newRow("X11 stamps wrap at 2^32 too")
            << QStringList{ev(top - 1, (qint64(1) << 32) + 5)} << QStringList{"7"};
        QTest::newRow("64-bit stamps of another clock")
            << QStringList{ev(qint64(1) << 40, mono), ev((qint64(1) << 40) + 100, mono + 100 + 9)}
            << QStringList{"-", "9"};
    }
    void inputStamps()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, ages);
        InputStamps stamps;
        QStringList got;
        for (const QString& e : events) {
            const QStringList sa = e.split('@');
            const std::optional<qint64> age = stamps.age(sa[1].toLongLong(), sa[0].toULongLong());
            got << (age ? QString::number(*age) : QStringLiteral("-"));
        }
        QCOMPARE(got, ages);
    }
};

FLICKMARROW_TEST(TestRunTiming)
#include "test_runtiming.moc"
