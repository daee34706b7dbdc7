// Tests of reaction times: span texts, the steady clock, and input event ages.
#include "fakeclock.h"
#include "support/testmain.h"
#include "testrun/reactiontime.h"
#include "testrun/runclock.h"

#include <QTime>

// Qt Test runs each private slot as a test function and calls the matching slot ending in _data
// first, once, to fill the table whose rows the test then runs over. QFETCH finds a column by its
// name, and its type must match the one given to addColumn. Since the class with its Q_OBJECT
// stands in a .cpp, the moc output has to be included after it at the end.
class TestReactionTime : public QObject {
    Q_OBJECT
private slots:
    void spanText_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("now");
        QTest::addColumn<QString>("text");
        // Both readings are fractions of a day. The expected texts are unpadded: minutes and
        // seconds carry no leading zero, and the part after the dot is a count of milliseconds,
        // not a decimal fraction. So 1,005 ms is "1.5", while 1,500 ms is "1.500". Zero
        // milliseconds drop the dot, and zero hours or minutes at the front drop their field.
        const auto row = [](const char* name, double start, double now, const char* text) {
            QTest::newRow(name) << start << now << QString::fromLatin1(text);
        };
        row("no span", at(8, 0, 0, 0), at(8, 0, 0, 0), "0");
        row("5 ms", at(8, 0, 0, 0), at(8, 0, 0, 5), "0.5");
        row("1,005 ms at 8:00", at(8, 0, 0, 0), at(8, 0, 1, 5), "1.5");
        row("12.345 s", at(8, 0, 0, 0), at(8, 0, 12, 345), "12.345");
        row("1 min 1 s", at(8, 0, 0, 0), at(8, 1, 1, 0), "1:1");
        row("1 h 1 min 1 s", at(8, 0, 0, 0), at(9, 1, 1, 0), "1:1:1");
        row("1 h", at(6, 0, 0, 0), at(7, 0, 0, 0), "1:0:0");
        row("1:2:3.4", at(16, 0, 0, 0), at(17, 2, 3, 4), "1:2:3.4");
        row("1.234 s", at(12, 0, 0, 0), at(12, 0, 1, 234), "1.234");
        row("1,005 ms at noon", at(12, 0, 0, 0), at(12, 0, 1, 5), "1.5");
        row("a minute at noon", at(12, 0, 0, 0), at(12, 1, 0, 0), "1:0");
        row("1 min 1 s at noon", at(12, 0, 0, 0), at(12, 1, 1, 0), "1:1");
        row("a ms under a minute", at(12, 0, 0, 0), at(12, 0, 59, 999), "59.999");
        row("an hour at noon", at(12, 0, 0, 0), at(13, 0, 0, 0), "1:0:0");
        row("a ms under an hour", at(12, 0, 0, 0), at(12, 59, 59, 999), "59:59.999");
        // The millisecond part of the later reading is the smaller one, so the span has to borrow
        // from the seconds: 4'150 - 3'400 = 750.
        row("750 ms", at(10, 15, 3, 400), at(10, 15, 4, 150), "0.750");
        row("1.500 s", at(10, 15, 3, 400), at(10, 15, 4, 900), "1.500");
        row("1.235 s", at(10, 15, 2, 120), at(10, 15, 3, 355), "1.235");
        // Across midnight the span runs forward, whether the later reading
        // restarted at 0 or kept counting past the day.
        row("across midnight", at(23, 59, 59, 900), at(0, 0, 0, 100), "0.200");
        // The later reading is 86'400'100 ms, a fraction just above 1. It must give the same 200
        // ms as the row before, where the reading restarted at 100 ms and a day has to be added.
        row("past midnight, counting on", at(23, 59, 59, 900), reactiontime::dayFraction(86'400'100), "0.200");
        // A span of more than a day keeps its hours.
        row("over a day", at(10, 0, 0, 0), reactiontime::dayFraction(86'400'000 + 39'723'004), "25:2:3.4");
    }
    void spanText()
    {
        QFETCH(double, start);
        QFETCH(double, now);
        QFETCH(QString, text);
        QCOMPARE(reactiontime::spanText(start, now), text);
    }

    // A negative ms stands for a text that must be refused, so no row for a valid text may use
    // one.
    void textToMs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        const auto row = [](const char* text, qint64 ms) { QTest::newRow(text) << QString::fromLatin1(text) << ms; };
        // Every text of the table of spans, and more.
        row("0", 0);
        row("0.5", 5);
        row("1.5", 1'005);
        row("12.345", 12'345);
        row("1:1", 61'000);
        row("1:1:1", 3'661'000);
        row("1:0:0", 3'600'000);
        row("1:2:3.4", 3'723'004);
        row("1.234", 1'234);
        row("1.4", 1'004);
        row("59.999", 59'999);
        row("1:0.999", 60'999);
        row("59:59.999", 3'599'999);
        row("0.749", 749);
        row("1.500", 1'500);
        // Two digits after the dot are still a count of milliseconds: 50, not 500.
        row("1.50", 1'050);
        row("1.235", 1'235);
        row("23:59:59.800", 86'399'800);
        row("0.200", 200);
        // 25 h are 90'000'000 ms, and 2 min 3 s 4 ms add 123'004. Hours have no upper limit of 24.
        row("25:2:3.4", 90'123'004);
        // Nine digits of hours still parse, while the ten digits of "1234567890" below are
        // refused. The LL suffix makes the product 64 bits wide; as an int it would overflow.
        row("999999999:59:59.999", 999'999'999 * 3'600'000LL + 3'599'999);
        // Not a reaction-time text: nothing.
        for (const char* bad : {"", " ", "1.", ".5", "1.2345", "1:60", "1:60:0", "1:0:60", "1:2:3:4", ":1", "1:",
                                "-1", "+1", " 1", "1 ", "1,5", "a", "1.5s", "1234567890", "١"})
            QTest::newRow(qPrintable(QStringLiteral("bad \"%1\"").arg(QString::fromUtf8(bad))))
                << QString::fromUtf8(bad) << qint64(-1);
    }
    // The refused texts are compared with nullopt itself, so a parser that returned -1 as a value
    // would fail here.
    void textToMs()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        const std::optional<qint64> parsed = reactiontime::textToMs(text);
        if (ms < 0)
            QCOMPARE(parsed, std::nullopt);
        else
            QCOMPARE(parsed, std::optional<qint64>(ms));
    }

    void textToMsReadsEverySpanText()
    {
        // Every text the clock writes reads back as exactly the span it was
        // taken from, whatever the time of day.
        for (const int startMs : {0, 36'902'120, 43'200'000, 86'399'900}) {
            const double start = reactiontime::dayFraction(startMs);
            // Each millisecond is tried up to 200 s, then steps of 997 ms lead past an hour. As
            // 997 is not a round number, the millisecond part keeps changing from step to step.
            for (qint64 span = 0; span < 4'000'000; span += span < 200'000 ? 1 : 997) {
                const QString text = reactiontime::spanText(start, reactiontime::dayFraction(startMs + span));
                const std::optional<qint64> ms = reactiontime::textToMs(text);
                // The span is checked twice, through the text and directly through spanMs. The
                // test on ms has to come first, since the next one dereferences it.
                if (!ms || *ms != span || reactiontime::spanMs(start, reactiontime::dayFraction(startMs + span)) != span)
                    QFAIL(qPrintable(QStringLiteral("%1 ms from %2 wrote %3, read %4")
                                         .arg(span)
                                         .arg(startMs)
                                         .arg(text)
                                         .arg(ms ? *ms : -1)));
            }
        }
    }

    void dayFraction()
    {
        QCOMPARE(reactiontime::dayFraction(QTime(0, 0)), 0.0);
        QCOMPARE(reactiontime::dayFraction(QTime(12, 0)), 0.5);
        // 10 h, 15 min and 2.120 s are 36'000'000 + 900'000 + 2'120 ms.
        QCOMPARE(reactiontime::dayFraction(QTime(10, 15, 2, 120)), 36'902'120.0 / 86'400'000.0);
    }

    void steadyClockFollowsLocalTime()
    {
        SteadyRunClock clock;
        const double wall = reactiontime::dayFraction(QTime::currentTime());
        const double first = clock.timeOfDay();
        // Near midnight the wall clock restarts at 0 while the run's clock
        // counts on; elsewhere the two agree to well within a second.
        const double ms = 86'400'000.0;
        if (wall > 1'000 / ms && wall < 1.0 - 1'000 / ms)
            QVERIFY(std::abs(first - wall) * ms < 1'000);
        double last = first;
        for (int i = 0; i < 100'000; ++i) {
            const double next = clock.timeOfDay();
            // Equal readings are allowed, because many calls fall within the same millisecond.
            QVERIFY(next >= last);
            last = next;
        }
        // Readings are whole milliseconds.
        const double count = last * ms;
        // The day fraction is a double, so multiplying it back may miss the whole number by a tiny
        // rounding error; the tolerance allows that but not a real fraction of a millisecond.
        QVERIFY(std::abs(count - std::round(count)) < 1e-3);
    }

    // Spans come from the monotonic clock: the wall clock jumping (daylight
    // saving, a time server) or passing midnight mid-span changes nothing.
    void steadyClockIgnoresTheWallClock_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<qint64>("wallJumpMs");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::newRow("wall clock an hour ahead") << QTime(10, 0) << qint64(3'600'000) << qint64(1'234);
        QTest::newRow("wall clock an hour back") << QTime(10, 0) << qint64(-3'600'000) << qint64(750);
        // The test adds 40 s before the first reading, so the span starts at 23:59:59.900 and ends
        // 100 ms after midnight.
        QTest::newRow("across midnight") << QTime(23, 59, 19, 900) << qint64(0) << qint64(200);
        QTest::newRow("across midnight, an hour back") << QTime(23, 59, 0) << qint64(-3'600'000) << qint64(61'001);
    }
    void steadyClockIgnoresTheWallClock()
    {
        QFETCH(QTime, start);
        QFETCH(qint64, wallJumpMs);
        QFETCH(qint64, elapsedMs);
        // Time stands still in this source until the test moves mono or wall, so each reading can
        // be worked out exactly.
        struct Source : TimeSource {
            qint64 mono = 5'000'000;
            QDateTime wall;
            qint64 monotonicMs() override { return mono; }
            QDateTime wallClock() override { return wall; }
        };
        auto owned = std::make_unique<Source>();
        // The clock takes over the source by the move below. This plain pointer still reaches it
        // and is valid only while the clock keeps it alive.
        Source* source = owned.get();
        source->wall = QDateTime(QDate(2026, 3, 29), start);
        SteadyRunClock clock(std::move(owned));
        // The program started a while before the run.
        source->mono += 40'000;
        source->wall = source->wall.addMSecs(40'000);
        const double from = clock.timeOfDay();
        // Only the wall clock gets the jump; the monotonic clock moves by the elapsed time alone.
        // In the first row the wall moves 3'601'234 ms and the span must still be 1'234 ms.
        source->wall = source->wall.addMSecs(wallJumpMs + elapsedMs);
        source->mono += elapsedMs;
        const double to = clock.timeOfDay();
        // Rounding each reading to whole milliseconds before subtracting keeps floating-point
        // error out of the exact comparison.
        const auto ms = [](double reading) { return std::llround(reading * double(reactiontime::kMsPerDay)); };
        QCOMPARE(ms(to) - ms(from), elapsedMs);
        // The text is that of the span, never of the wall clock's jump.
        QCOMPARE(reactiontime::spanText(from, to),
                 reactiontime::spanText(reactiontime::dayFraction(ms(from)), reactiontime::dayFraction(ms(from) + elapsedMs)));
        // A colon appears from one minute up. Had the hour's jump leaked into the 1'234 ms span,
        // its text would be "1:0:1.234".
        QVERIFY(!reactiontime::spanText(from, to).contains(QLatin1Char(':')) || elapsedMs >= 60'000);
        QCOMPARE(clock.monotonicMs(), source->mono);
        // Unlike timeOfDay, dateTime follows the wall clock, jump included.
        QCOMPARE(clock.dateTime(), source->wall);
    }

    // An input event's age from its time stamp: only a stamp that can be on
    // the monotonic clock counts.
    void eventAge_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<quint64>("stamp");
        QTest::addColumn<qint64>("age");
        const qint64 none = -1;
        const qint64 bound = runclock::kEventStampBoundMs;
        QTest::newRow("just now") << qint64(1'000'000) << quint64(1'000'000) << qint64(0);
        QTest::newRow("30 ms ago") << qint64(1'000'000) << quint64(999'970) << qint64(30);
        // The bound itself still counts, and one millisecond more does not. These two rows need a
        // bound well below 1'000'000, or the stamp would reach 0 or wrap around as unsigned.
        QTest::newRow("at the bound") << qint64(1'000'000) << quint64(1'000'000 - bound) << bound;
        QTest::newRow("older than the bound") << qint64(1'000'000) << quint64(1'000'000 - bound - 1) << none;
        QTest::newRow("in the future") << qint64(1'000'000) << quint64(1'000'001) << none;
        // X11 and Wayland give 32 bits of the monotonic milliseconds.
        QTest::newRow("32-bit stamp of a 64-bit clock") << (qint64(7) << 32) + 500 << quint64(420) << qint64(80);
        // The stamp is 10 below 2^32 and the low bits of now are 10 past it, so the difference
        // modulo 2^32 is 20.
        QTest::newRow("stamp from before the wrap") << (qint64(3) << 32) + 10 << quint64(0xffff'fff6) << qint64(20);
        QTest::newRow("64-bit stamp") << (qint64(1) << 40) << quint64((qint64(1) << 40) - 15) << qint64(15);
        QTest::newRow("64-bit stamp in the future") << (qint64(1) << 40) << quint64((qint64(1) << 40) + 1) << none;
        // Taken at its word, this stamp would be 999'999'988 ms old, which is beyond the bound.
        QTest::newRow("stamp of another clock") << qint64(1'000'000'000) << quint64(12) << none;
        // A stamp of 0 means that there is none, not an event 30 s ago.
        QTest::newRow("no stamp") << qint64(30'000) << quint64(0) << none;
    }
    void eventAge()
    {
        QFETCH(qint64, now);
        QFETCH(quint64, stamp);
        QFETCH(qint64, age);
        // An age is never negative, so -1 can stand for no age.
        QCOMPARE(runclock::eventAge(now, stamp).value_or(-1), age);
    }
};

FLICKMARROW_TEST(TestReactionTime)
#include "test_reactiontime.moc"
