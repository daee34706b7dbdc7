// Decoding for later pictures steps aside while a press is turned into its
// picture: a background decode pauses between rows until the picture is out,
// until someone waits for a decode, or for a bounded time at most.
#include "pictures/pictureloader.h"
#include "pictures/stepaside.h"
#include "picturefixtures.h"
#include "support/testmain.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace pictures;
using Clock = std::chrono::steady_clock;

class TestStepAside : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { stepaside::release(); }

    void pausesUntilThePictureIsOut_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("the picture is out") << 0;
        QTest::newRow("a decode is waited for") << 1;
        QTest::newRow("the press's own thread decodes") << 2;
    }
    void pausesUntilThePictureIsOut()
    {
        QFETCH(int, how);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.jpg"));
        QVERIFY(fixtures::writeFile(path, fixtures::jpeg(fixtures::noisy(64, 48))));
        const unsigned long long ticket = stepaside::begin();
        // The thread handling the press never pauses itself.
        QCOMPARE(stepaside::atRow(), stepaside::Pause::None);
        const Clock::time_point begun = Clock::now();
        std::atomic<bool> passed{false};
        stepaside::Pause pause = stepaside::Pause::None;
        Clock::time_point passedAt;
        std::thread worker([&] {
            const stepaside::BackgroundScope background;
            pause = stepaside::atRow();
            passedAt = Clock::now();
            passed = true;
        });
        while (!passed && stepaside::pausedNow() == 0)
            std::this_thread::yield();
        // The end of an earlier press leaves this one's pause as it is.
        stepaside::end(ticket - 1);
        const int pausedAfterAnEarlierEnd = stepaside::pausedNow();
        const bool soonAfterBegin = Clock::now() - begun < std::chrono::milliseconds(stepaside::kLongestPauseMs / 2);
        const Clock::time_point endedAt = Clock::now();
        if (how == 0)
            stepaside::end(ticket);
        else if (how == 1)
            stepaside::release();
        else
            QVERIFY(loadPicture(path, QSize(32, 24)).ok());
        worker.join();
        QVERIFY(pause != stepaside::Pause::None);
        // Held until then, and ended by it, unless the machine was so slow
        // that the pause ran out first.
        if (endedAt - begun < std::chrono::milliseconds(stepaside::kLongestPauseMs)) {
            QCOMPARE(pause, stepaside::Pause::Ended);
            QVERIFY(passedAt >= endedAt);
        }
        if (soonAfterBegin)
            QCOMPARE(pausedAfterAnEarlierEnd, 1);
        QCOMPARE(stepaside::pausedNow(), 0);
    }

    // A pause nobody ends runs out, and nothing pauses again before the
    // next press.
    void aPauseRunsOut()
    {
        stepaside::begin();
        const Clock::time_point begun = Clock::now();
        Clock::time_point firstPassed;
        stepaside::Pause first = stepaside::Pause::None;
        stepaside::Pause again = stepaside::Pause::Ended;
        std::thread worker([&] {
            const stepaside::BackgroundScope background;
            first = stepaside::atRow();
            firstPassed = Clock::now();
            again = stepaside::atRow();
        });
        worker.join();
        QCOMPARE(first, stepaside::Pause::RanOut);
        QVERIFY(firstPassed - begun >= std::chrono::milliseconds(stepaside::kLongestPauseMs));
        QCOMPARE(again, stepaside::Pause::None);
    }

    // A JPEG decoded on a background thread stops between its rows while a
    // press is handled and then finishes as usual.
    void aJpegDecodePausesBetweenRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.jpg"));
        QVERIFY(fixtures::writeFile(path, fixtures::jpeg(fixtures::noisy(1200, 900))));
        std::atomic<bool> done{false};
        LoadedPicture loaded;
        stepaside::begin();
        std::thread worker([&] {
            const stepaside::BackgroundScope background;
            loaded = loadPicture(path, QSize(600, 450));
            done = true;
        });
        // Asked again and again, so that no pause runs out before the
        // decoder's first row, however slow the machine.
        bool pausedMidway = false;
        while (!done && !pausedMidway) {
            stepaside::begin();
            pausedMidway = stepaside::pausedNow() == 1;
            std::this_thread::yield();
        }
        stepaside::release();
        worker.join();
        QVERIFY(pausedMidway);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.image.size(), QSize(600, 450));
    }
};
FLICKMARROW_TEST(TestStepAside)

#include "test_stepaside.moc"
