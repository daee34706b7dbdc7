// Tests of bringing the compositor's presentation stamps to the monotonic clock.
#include "presentation/paintpresenter.h"
#include "presentation/stampclock.h"
#include "support/testmain.h"

#include <QTest>

using namespace presentation;

namespace {
qint64 nowNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
} // namespace

// Presented stamps on the compositor's clock, brought to CLOCK_MONOTONIC.
class TestStampClock : public QObject {
    Q_OBJECT
private slots:
    // A stamp of "now" on each clock lands at monotonic "now"; the wall
    // clocks and unknown ids are refused.
    void convertsSteadyClocks_data()
    {
        QTest::addColumn<int>("clock");
        QTest::addColumn<bool>("converted");
        QTest::newRow("MONOTONIC") << int(CLOCK_MONOTONIC) << true;
        QTest::newRow("MONOTONIC_RAW (weston)") << int(CLOCK_MONOTONIC_RAW) << true;
        QTest::newRow("BOOTTIME") << int(CLOCK_BOOTTIME) << true;
        QTest::newRow("REALTIME") << int(CLOCK_REALTIME) << false;
        QTest::newRow("TAI") << int(CLOCK_TAI) << false;
        QTest::newRow("no such clock") << 4711 << false;
    }
    void convertsSteadyClocks()
    {
        QFETCH(int, clock);
        QFETCH(bool, converted);
        const qint64 beforeUs = monotonicUs();
        const qint64 stampNs = nowNs(clockid_t(clock));
        const qint64 afterUs = monotonicUs();
        const std::optional<qint64> us = toMonotonicUs(clockid_t(clock), stampNs / 1'000'000'000,
                                                       stampNs % 1'000'000'000);
        QCOMPARE(us.has_value(), converted);
        if (!converted)
            return;
        // Within the readings around it, give or take the sampling's own
        // microseconds (a preempted sampling on a busy machine: up to 1 ms;
        // the offsets this guards are hundreds of ms).
        QVERIFY2(*us >= beforeUs - 1000 && *us <= afterUs + 1000,
                 qPrintable(QStringLiteral("%1 not in [%2, %3]").arg(*us).arg(beforeUs).arg(afterUs)));
    }

    // A stamp from the past keeps its distance from now: the offset is
    // applied, not the current time.
    void keepsThePast()
    {
        const qint64 rawNs = nowNs(CLOCK_MONOTONIC_RAW) - 250'000'000;
        const qint64 expectedUs = monotonicUs() - 250'000;
        const std::optional<qint64> us =
            toMonotonicUs(CLOCK_MONOTONIC_RAW, rawNs / 1'000'000'000, rawNs % 1'000'000'000);
        QVERIFY(us);
        QVERIFY2(qAbs(*us - expectedUs) < 1000, qPrintable(QString::number(*us - expectedUs)));
    }
};
FLICKMARROW_TEST(TestStampClock)

#include "test_stampclock.moc"
