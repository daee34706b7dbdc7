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
        QTest::addColumn<bool>("byWaiter");
        QTest::newRow("the picture is out") << false;
        QTest::newRow("a decode is waited for") << true;
    }
    void pausesUntilThePictureIsOut()
    {
        QFETCH(bool, byWaiter);
        const unsigned long long ticket = stepaside::begin();
        // The thread handling the press never pauses itself.
        QVERIFY(!stepaside::atRow());
        const Clock::time_point begun = Clock::now();
        std::atomic<bool> passed{false};
        bool paused = false;
        Clock::time_point passedAt;
        std::thread worker([&] {
            const stepaside::BackgroundScope background;
            paused = stepaside::atRow();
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
        byWaiter ? stepaside::release() : stepaside::end(ticket);
        worker.join();
        QVERIFY(paused);
        if (soonAfterBegin)
            QCOMPARE(pausedAfterAnEarlierEnd, 1);
        // Held until then, unless the machine was so slow that the pause ran
        // out first.
        QVERIFY(passedAt >= endedAt || passedAt - begun >= std::chrono::milliseconds(stepaside::kLongestPauseMs));
        QCOMPARE(stepaside::pausedNow(), 0);
    }

    // A pause nobody ends runs out, and nothing pauses again before the
    // next press.
    void aPauseRunsOut()
    {
        stepaside::begin();
        const Clock::time_point begun = Clock::now();
        Clock::time_point firstPassed;
        bool pausedAgain = true;
        std::thread worker([&] {
            const stepaside::BackgroundScope background;
            stepaside::atRow();
            firstPassed = Clock::now();
            pausedAgain = stepaside::atRow();
        });
        worker.join();
        QVERIFY(firstPassed - begun >= std::chrono::milliseconds(stepaside::kLongestPauseMs));
        QVERIFY(!pausedAgain);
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
        while (!done && stepaside::pausedNow() == 0) {
            stepaside::begin();
            std::this_thread::yield();
        }
        const bool pausedMidway = !done && stepaside::pausedNow() == 1;
        stepaside::release();
        worker.join();
        QVERIFY(pausedMidway);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.image.size(), QSize(600, 450));
    }
};
FLICKMARROW_TEST(TestStepAside)

#include "test_stepaside.moc"
