// Pictures decoded ahead: the next record's (buffer off) and the next
// batch's (buffer on). What comes out must be what reading the file at that
// moment gives; only the moment of decoding differs.
#include "runfixture.h"
#include "app/mainform.h"
#include "app/windows.h"
#include "support/testmain.h"
#include "pictures/stepaside.h"
#include "settings/optionsform.h"
#include "presentation/pictureview.h"
#include "imagelist/stringgrid.h"
#include "testrun/imagebuffer.h"
#include "testrun/picturesahead.h"
#include "testrun/runahead.h"
#include "testrun/runlog.h"
#include "testrun/runorder.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>

using namespace ahead;

namespace {
// The first line of the run log at `path` for `record`.
LogRow logLine(const QString& path, int record)
{
    for (const LogRow& row : logRows(path))
        if (row.count(QStringLiteral("record")) && row.at(QStringLiteral("record")) == QString::number(record))
            return row;
    return {};
}
} // namespace

namespace {
const QSize kArea(400, 300);

QString writePicture(const QString& path, QColor color, QSize size = {320, 240})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    image.save(path);
    return path;
}

QColor centre(const QImage& image)
{
    return image.pixelColor(image.rect().center());
}

// Sets a file's time of last write, so that a test decides whether two
// versions of a file tell apart by time.
void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The real decoding, counted as it begins and as it ends.
struct Counted {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> ends = std::make_shared<std::atomic<int>>(0);
    Decoder inner = decodeForScreen;
    Decoder decoder() const
    {
        return [calls = calls, ends = ends, inner = inner](const QString& f, const QSize& t) {
            ++*calls;
            LoadedPicture picture = inner(f, t);
            ++*ends;
            return picture;
        };
    }
    int count() const { return calls->load(); }
    int finished() const { return ends->load(); }
};

// Waits (without sleeping) until `ready` holds; false after 10 s.
template <typename Ready>
bool spinUntil(Ready ready)
{
    QDeadlineTimer deadline(10000);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

// Finishes what was queued on a pool, so that counts are final.
void settle(QThreadPool& pool)
{
    pool.waitForDone();
}

bool samePictures(const QList<Decoded>& got, const QList<LoadedPicture>& expected)
{
    if (got.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < got.size(); ++i) {
        const LoadedPicture& a = got[i].picture;
        const LoadedPicture& b = expected[i];
        if (a.ok() != b.ok() || a.error != b.error || a.image != b.image) {
            qWarning() << "picture" << i << "differs:" << a.error << b.error << a.image.size() << b.image.size();
            return false;
        }
    }
    return true;
}
} // namespace

class TestPicturesAhead : public QObject {
    Q_OBJECT
private slots:
    void stampTellsFileVersionsApart()
    {
        QTemporaryDir dir;
        const QString a = writePicture(dir.filePath("a.bmp"), Qt::red);
        const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
        setModified(a, when);
        const FileStamp first = stampFile(a);
        QVERIFY(first.exists);
        QCOMPARE(first.path, a);
        QCOMPARE(stampFile(a), first);
        // Rewritten in place, same size, same time: still the same stamp (the
        // limit of what a stamp can tell without reading).
        writePicture(a, Qt::blue);
        setModified(a, when);
        QCOMPARE(stampFile(a), first);
        // Another time of last write.
        setModified(a, when.addMSecs(1));
        QVERIFY(stampFile(a) != first);
        // Replaced by another file of the same size and time.
        const QString b = writePicture(dir.filePath("b.bmp"), Qt::green);
        setModified(b, when);
        setModified(a, when);
        const FileStamp before = stampFile(a);
        QVERIFY(QFile::remove(a));
        QVERIFY(QFile::rename(b, a));
        QVERIFY(stampFile(a) != before);
        // Relative names resolve against the current folder; a folder is no file.
        QVERIFY(!stampFile(dir.path()).exists);
        QVERIFY(!stampFile(dir.filePath("missing.bmp")).exists);
        QVERIFY(!stampFile(QString()).exists);
    }

    void preparedPictureOnlyForTheSameFileAndSize_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("used");
        QTest::newRow("unchanged") << "none" << true;
        QTest::newRow("rewritten, new time") << "rewrite" << false;
        QTest::newRow("same bytes, new time") << "touch" << false;
        QTest::newRow("replaced by another file, same size and time") << "replace" << false;
        QTest::newRow("other size") << "size" << false;
        QTest::newRow("other file asked for") << "other" << false;
    }
    void preparedPictureOnlyForTheSameFileAndSize()
    {
        QFETCH(QString, change);
        QFETCH(bool, used);
        QTemporaryDir dir;
        const QString file = writePicture(dir.filePath("p.bmp"), Qt::red);
        const QString other = writePicture(dir.filePath("q.bmp"), Qt::yellow);
        const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
        setModified(file, when);
        Counted counted;
        QThreadPool pool;
        PicturePreparer preparer(counted.decoder(), &pool);
        preparer.prepare(file, kArea);
        QCOMPARE(preparer.preparedPath(), file);
        settle(pool);
        QCOMPARE(counted.count(), 1);

        QString asked = file;
        QSize size = kArea;
        QColor expected = Qt::red;
        if (change == "rewrite") {
            writePicture(file, Qt::blue);
            setModified(file, when.addSecs(1));
            expected = Qt::blue;
        } else if (change == "touch") {
            setModified(file, when.addSecs(1));
        } else if (change == "replace") {
            const QString fresh = writePicture(dir.filePath("fresh.bmp"), Qt::blue);
            setModified(fresh, when);
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(fresh, file));
            expected = Qt::blue;
        } else if (change == "size") {
            size = QSize(200, 100);
        } else if (change == "other") {
            asked = other;
            expected = Qt::yellow;
        }
        const LoadedPicture picture = preparer.take(asked, size);
        QVERIFY(picture.ok());
        QCOMPARE(centre(picture.image), expected);
        QCOMPARE(picture.image.size(), fitRect({320, 240}, size).size());
        // Exactly what reading the file now gives, whichever way it came.
        QCOMPARE(picture.image, decodeForScreen(asked, size).image);
        QCOMPARE(preparer.counts().used, used ? 1 : 0);
        QCOMPARE(preparer.counts().loadedNow, used ? 0 : 1);
        // Decoded before it was asked for: ready, unless read again now.
        QCOMPARE(preparer.counts().ready, used ? 1 : 0);
        QCOMPARE(preparer.counts().allReadySince({}), used);
        QCOMPARE(counted.count(), used ? 1 : 2);
        // Spent: the same file again is read again.
        QVERIFY(preparer.preparedPath().isEmpty());
        preparer.take(asked, size);
        QCOMPARE(counted.count(), used ? 2 : 3);
    }

    void preparedFailureComesBackAsThatFailure()
    {
        QTemporaryDir dir;
        const QString bad = dir.filePath("bad.jpg");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xff\xd8\xff\xe0 not a picture");
        f.close();
        const LoadedPicture direct = loadPicture(bad, kArea);
        QVERIFY(!direct.ok());
        QThreadPool pool;
        PicturePreparer preparer(decodeForScreen, &pool);
        preparer.prepare(bad, kArea);
        settle(pool);
        const LoadedPicture taken = preparer.take(bad, kArea);
        QCOMPARE(preparer.counts().used, 1);
        QVERIFY(!taken.ok());
        QCOMPARE(taken.error, direct.error);
        // A missing file is not prepared at all; asking for it reads it now.
        preparer.prepare(dir.filePath("missing.bmp"), kArea);
        QVERIFY(preparer.preparedPath().isEmpty());
        QCOMPARE(preparer.take(dir.filePath("missing.bmp"), kArea).error,
                 loadPicture(dir.filePath("missing.bmp"), kArea).error);
    }

    void pressDuringTheDecodeWaitsForIt()
    {
        // The decode is held until the taker is waiting for it: a take that
        // decoded a second time, or took nothing, would fail below.
        QTemporaryDir dir;
        const QString file = writePicture(dir.filePath("p.bmp"), Qt::red);
        QThreadPool pool;
        auto calls = std::make_shared<std::atomic<int>>(0);
        auto started = std::make_shared<QSemaphore>();
        PicturePreparer* self = nullptr;
        PicturePreparer preparer(
            [&self, calls, started](const QString& f, const QSize& t) {
                ++*calls;
                started->release();
                spinUntil([&] { return self->waiting(); });
                return decodeForScreen(f, t);
            },
            &pool);
        self = &preparer;
        preparer.prepare(file, kArea);
        QVERIFY(started->tryAcquire(1, 10000));
        const LoadedPicture picture = preparer.take(file, kArea);
        QVERIFY(picture.ok());
        QCOMPARE(centre(picture.image), QColor(Qt::red));
        QCOMPARE(calls->load(), 1);
        QCOMPARE(preparer.counts().waited, 1);
        QCOMPARE(preparer.counts().used, 1);
        // Waited for: not ready when asked for.
        QCOMPARE(preparer.counts().ready, 0);
    }

    // A decode ahead steps aside while a press is handled; a press that
    // needs it ends the pause by waiting for it rather than waiting the
    // pause out.
    void aPressWaitingForADecodeEndsItsPause()
    {
        using namespace pictures;
        using Clock = std::chrono::steady_clock;
        QTemporaryDir dir;
        const QString file = writePicture(dir.filePath("p.bmp"), Qt::red);
        QThreadPool pool;
        auto pause = std::make_shared<std::atomic<int>>(-1);
        PicturePreparer preparer(
            [pause](const QString& f, const QSize& t) {
                // Where a JPEG's rows would step aside.
                *pause = int(stepaside::atRow());
                return decodeForScreen(f, t);
            },
            &pool);
        const unsigned long long ticket = stepaside::begin();
        const Clock::time_point begun = Clock::now();
        preparer.prepare(file, kArea);
        QVERIFY(spinUntil([&] { return stepaside::pausedNow() == 1 || *pause >= 0; }));
        const Clock::time_point taken = Clock::now();
        const LoadedPicture picture = preparer.take(file, kArea);
        stepaside::end(ticket);
        QVERIFY(picture.ok());
        // Decoded ahead on a thread that steps aside, and let go by the
        // take unless the machine was too slow for the pause to last.
        QVERIFY(*pause != int(stepaside::Pause::None));
        if (taken - begun < std::chrono::milliseconds(stepaside::kLongestPauseMs)) {
            QCOMPARE(*pause, int(stepaside::Pause::Ended));
            QCOMPARE(preparer.counts().waited, 1);
        }
    }

    void pressBeforeTheDecodeStartedDecodesOnce()
    {
        // Every thread of the pool is busy: the take decodes the picture
        // itself, and the queued decode never runs.
        QTemporaryDir dir;
        const QString file = writePicture(dir.filePath("p.bmp"), Qt::red);
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        QSemaphore hold;
        pool.start([&hold] { hold.acquire(); });
        Counted counted;
        PicturePreparer preparer(counted.decoder(), &pool);
        preparer.prepare(file, kArea);
        const LoadedPicture picture = preparer.take(file, kArea);
        hold.release();
        settle(pool);
        QVERIFY(picture.ok());
        QCOMPARE(counted.count(), 1);
        QCOMPARE(preparer.counts().used, 1);
        QCOMPARE(preparer.counts().waited, 0);
        // Decoded at the take, though not waited for: not ready.
        QCOMPARE(preparer.counts().ready, 0);
        QVERIFY(!preparer.counts().allReadySince({}));
    }

    void pictureAfterNextWaitsPartwayUntilItIsNext_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("prepared as the next") << "promoted";
        QTest::newRow("taken at once") << "taken";
        QTest::newRow("another file after next") << "replaced";
        QTest::newRow("run over") << "cleared";
    }
    void pictureAfterNextWaitsPartwayUntilItIsNext()
    {
        QFETCH(QString, then);
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < 3; ++i)
            files << writePicture(dir.filePath(QStringLiteral("p%1.jpg").arg(i)), QColor::fromHsv(i * 90, 200, 200),
                                  {640, 480});
        Counted counted;
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        {
            PicturePreparer preparer(counted.decoder(), &pool);
            preparer.prepare(files[0], kArea, files[1]);
            QCOMPARE(preparer.afterNextFile(), files[1]);
            QVERIFY(spinUntil([&] { return preparer.afterNextWaiting(); }));
            QVERIFY(spinUntil([&] { return counted.finished() == 1; }));
            QCOMPARE(counted.count(), 2);

            if (then == "promoted" || then == "taken") {
                QCOMPARE(preparer.take(files[0], kArea).image, decodeForScreen(files[0], kArea).image);
                QCOMPARE(counted.finished(), 1);
                if (then == "promoted") {
                    preparer.prepare(files[1], kArea, files[2]);
                    QCOMPARE(preparer.preparedFile(), files[1]);
                    QVERIFY(spinUntil([&] { return !preparer.readyPicture().isNull(); }));
                    // The new picture after next has begun (else the end of
                    // the scope would drop it unstarted).
                    QVERIFY(spinUntil([&] { return counted.count() == 3; }));
                }
                // The decode begun goes on to the end and is used, once.
                const LoadedPicture picture = preparer.take(files[1], kArea);
                QCOMPARE(picture.image, decodeForScreen(files[1], kArea).image);
                QCOMPARE(preparer.counts().used, 2);
                QCOMPARE(preparer.counts().loadedNow, 0);
            } else if (then == "replaced") {
                // Stopped at its gate; the new file after next waits there instead.
                preparer.prepare(files[0], kArea, files[2]);
                QVERIFY(spinUntil([&] { return counted.finished() == 2; }));
                QVERIFY(spinUntil([&] { return preparer.afterNextWaiting(); }));
                QCOMPARE(preparer.afterNextFile(), files[2]);
            } else {
                preparer.clear();
                QVERIFY(preparer.afterNextFile().isEmpty());
                QVERIFY(spinUntil([&] { return counted.finished() == 2; }));
            }
        }
        // Nothing is left waiting on the pool's threads.
        settle(pool);
        QCOMPARE(counted.count(), counted.finished());
        QCOMPARE(counted.count(), then == "promoted" || then == "replaced" ? 3 : 2);
    }

    void stagedBatchIsTheBatchLoadedAtTheMiss_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("all staged, unchanged") << "unchanged";
        QTest::newRow("a failing file in the middle") << "failing";
        QTest::newRow("two files rewritten after staging") << "rewritten";
        QTest::newRow("another batch staged than asked for") << "shifted";
        QTest::newRow("budget holds two pictures") << "budget";
        QTest::newRow("one file twice") << "twice";
        QTest::newRow("staged at another size") << "size";
        QTest::newRow("nothing staged") << "none";
        QTest::newRow("staged again after a file was rewritten") << "restaged";
    }
    void stagedBatchIsTheBatchLoadedAtTheMiss()
    {
        QFETCH(QString, scenario);
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < 6; ++i)
            files << writePicture(dir.filePath(QStringLiteral("p%1.bmp").arg(i)), QColor::fromHsv(i * 50, 200, 200),
                                  QSize(320 + 10 * i, 240));
        const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
        for (const QString& f : files)
            setModified(f, when);
        QStringList staged = files.mid(0, 5);
        QStringList asked = staged;
        QSize stageSize = kArea;
        qint64 budget = kStagingBudgetBytes;
        int expectUsed = 5;
        if (scenario == "failing") {
            QFile bad(files[2]);
            QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
            bad.write("BM not really");
            bad.close();
        } else if (scenario == "shifted") {
            asked = files.mid(1, 5);
            expectUsed = 4;
        } else if (scenario == "budget") {
            budget = qint64(kArea.width()) * kArea.height() * 4 * 2;
            expectUsed = 2;
        } else if (scenario == "twice") {
            staged = asked = QStringList{files[0], files[1], files[0], files[2]};
            expectUsed = 4;
        } else if (scenario == "size") {
            stageSize = QSize(640, 480);
            expectUsed = 0;
        } else if (scenario == "none") {
            staged.clear();
            expectUsed = 0;
        }
        Counted counted;
        counted.inner = decodeForBuffer;
        QThreadPool pool;
        BatchStager stager(counted.decoder(), &pool, budget);
        stager.stage(staged, stageSize);
        settle(pool);
        QCOMPARE(stager.stagedFiles(), staged.mid(0, stagingLimit(stageSize, budget)));
        if (scenario == "rewritten") {
            writePicture(files[1], Qt::black, {330, 240});
            writePicture(files[3], Qt::white, {350, 240});
            setModified(files[3], when.addSecs(5));
            expectUsed = 3;
        } else if (scenario == "restaged") {
            // The next presentation stages the same batch: the rewritten file
            // is decoded again there and then, the others are kept.
            writePicture(files[3], Qt::white, {350, 240});
            setModified(files[3], when.addSecs(5));
            stager.stage(staged, stageSize);
            settle(pool);
            QCOMPARE(stager.counts().started, 6);
            QCOMPARE(counted.count(), 6);
        }
        const int decodedAhead = counted.count();
        const QList<Decoded> got = stager.take(asked, kArea);
        QVERIFY(samePictures(got, imagebuffer::loadAll(asked, kArea)));
        QCOMPARE(stager.counts().used, expectUsed);
        QCOMPARE(stager.counts().loadedNow, int(asked.size()) - expectUsed);
        QCOMPARE(counted.count() - decodedAhead, int(asked.size()) - expectUsed);
        QVERIFY(stager.stagedFiles().isEmpty());
        if (scenario == "failing") {
            QVERIFY(!got[2].picture.ok());
            QVERIFY(got[1].picture.ok() && got[3].picture.ok());
        }
        // Each comes with the stamp of the file it was read from.
        for (qsizetype i = 0; i < asked.size(); ++i)
            QCOMPARE(got[i].stamp, stampFile(asked[i]));
    }

    void stagedDecodeRunningWhenTheMissComesIsWaitedFor()
    {
        QTemporaryDir dir;
        const QStringList files{writePicture(dir.filePath("a.bmp"), Qt::red),
                                writePicture(dir.filePath("b.bmp"), Qt::green)};
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        auto calls = std::make_shared<std::atomic<int>>(0);
        auto started = std::make_shared<QSemaphore>();
        BatchStager* self = nullptr;
        BatchStager stager(
            [&self, calls, started](const QString& f, const QSize& t) {
                // The first (staged) decode is held; the one made at the
                // miss is not.
                if (++*calls == 1) {
                    started->release();
                    spinUntil([&] { return self->waiting(); });
                }
                return decodeForBuffer(f, t);
            },
            &pool);
        self = &stager;
        stager.stage(files, kArea);
        // a.bmp is decoding; b.bmp waits for the pool and is taken over by
        // the miss.
        QVERIFY(started->tryAcquire(1, 10000));
        const QList<Decoded> got = stager.take(files, kArea);
        settle(pool);
        QCOMPARE(got.size(), 2);
        QCOMPARE(centre(got[0].picture.image), QColor(Qt::red));
        QCOMPARE(centre(got[1].picture.image), QColor(Qt::green));
        QCOMPARE(calls->load(), 2);
        QCOMPARE(stager.counts().used, 1);
        QCOMPARE(stager.counts().waited, 1);
        QCOMPARE(stager.counts().loadedNow, 1);
    }

    void stagingIsBoundedByMemory()
    {
        QCOMPARE(stagingLimit({1920, 1080}, kStagingBudgetBytes), 64);
        QCOMPARE(stagingLimit({3840, 2160}, kStagingBudgetBytes), 16);
        QCOMPARE(stagingLimit({20000, 20000}, kStagingBudgetBytes), 1);
    }

    void stagingBudgetFollowsTheMachine_data()
    {
        constexpr qint64 GiB = qint64(1) << 30;
        QTest::addColumn<qint64>("physical");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<qint64>("budget");
        QTest::newRow("a quarter of the machine") << 24 * GiB << 20 * GiB << 6 * GiB;
        QTest::newRow("half of what is free") << 24 * GiB << 4 * GiB << 2 * GiB;
        QTest::newRow("never below the fixed floor") << 1 * GiB << GiB / 4 << kStagingBudgetBytes;
        QTest::newRow("nothing known") << qint64(0) << qint64(0) << kStagingBudgetBytes;
    }
    void stagingBudgetFollowsTheMachine()
    {
        QFETCH(qint64, physical);
        QFETCH(qint64, available);
        QFETCH(qint64, budget);
        QCOMPARE(stagingBudget(physical, available), budget);
        // A buffer of 255 full HD pictures is staged whole on a 24 GiB machine at rest.
        if (QTest::currentDataTag() == QByteArray("a quarter of the machine"))
            QVERIFY(stagingLimit({1920, 1080}, budget) >= 255);
    }

    void firstPictureOfABatchWaitsForNoOther_data()
    {
        QTest::addColumn<bool>("staged");
        QTest::newRow("staged") << true;
        QTest::newRow("nothing staged") << false;
    }
    void firstPictureOfABatchWaitsForNoOther()
    {
        // The second file's decode is held until the first picture has been
        // taken: takeFirst must not wait for it, and the rest then comes
        // from what was staged, in order.
        QFETCH(bool, staged);
        QTemporaryDir dir;
        const QStringList files{writePicture(dir.filePath("a.bmp"), Qt::red),
                                writePicture(dir.filePath("b.bmp"), Qt::green),
                                writePicture(dir.filePath("c.bmp"), Qt::blue)};
        auto firstTaken = std::make_shared<QSemaphore>();
        Counted counted;
        counted.inner = [firstTaken, held = files[1]](const QString& f, const QSize& t) {
            if (f == held && !firstTaken->tryAcquire(1, 10000))
                return LoadedPicture{{}, QStringLiteral("held too long")};
            return decodeForBuffer(f, t);
        };
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        BatchStager stager(counted.decoder(), &pool);
        if (staged) {
            stager.stage(files, kArea);
            // a and c decoded, b held in its decode. Both threads may be
            // done with a and c before b's thread has begun it: one not
            // begun would be decoded at the take instead of used.
            QVERIFY(spinUntil([&] { return stager.stagedDone() == 2 && counted.count() == 3; }));
        }
        const Decoded first = stager.takeFirst(files, kArea);
        QCOMPARE(centre(first.picture.image), QColor(Qt::red));
        QCOMPARE(first.stamp, stampFile(files[0]));
        QCOMPARE(stager.stagedFiles(), staged ? files.mid(1) : QStringList());
        firstTaken->release(2);
        const QList<Decoded> rest = stager.take(files.mid(1), kArea);
        settle(pool);
        QCOMPARE(rest.size(), 2);
        QCOMPARE(centre(rest[0].picture.image), QColor(Qt::green));
        QCOMPARE(centre(rest[1].picture.image), QColor(Qt::blue));
        QCOMPARE(counted.count(), 3);
        QCOMPARE(stager.counts().used, staged ? 3 : 0);
    }

    void restBeginsWhileTheFirstPictureIsDecoded_data()
    {
        QTest::addColumn<bool>("firstFails");
        QTest::newRow("first decoded") << false;
        QTest::newRow("first fails") << true;
    }
    void restBeginsWhileTheFirstPictureIsDecoded()
    {
        // Nothing staged: the first picture is decoded on the taking thread,
        // and its decode waits for the rest's first picture, which is only
        // there if the rest began before it. Meanwhile the rest has one
        // thread, and both again once the first is taken.
        QFETCH(bool, firstFails);
        QTemporaryDir dir;
        const QStringList files{writePicture(dir.filePath("a.bmp"), Qt::red),
                                writePicture(dir.filePath("b.bmp"), Qt::green),
                                writePicture(dir.filePath("c.bmp"), Qt::blue)};
        if (firstFails) {
            QFile bad(files[0]);
            QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
            bad.write("BM not a bitmap");
        }
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        auto secondDone = std::make_shared<QSemaphore>();
        std::atomic<int> threadsWhileFirst{0};
        const Decoder decoder = [&, secondDone](const QString& f, const QSize& t) {
            if (f == files[0]) {
                threadsWhileFirst = pool.maxThreadCount();
                if (!secondDone->tryAcquire(1, 10000))
                    return LoadedPicture{{}, QStringLiteral("the rest had not begun")};
            }
            LoadedPicture picture = decodeForBuffer(f, t);
            if (f == files[1])
                secondDone->release();
            return picture;
        };
        BatchStager stager(decoder, &pool, 0, &pool);
        bool begun = false;
        const Decoded first = stager.takeFirst(files, kArea, [&] {
            begun = true;
            stager.continueBatch(files.mid(1), kArea);
        });
        QVERIFY(begun);
        QCOMPARE(threadsWhileFirst.load(), 1);
        QCOMPARE(pool.maxThreadCount(), 2);
        QCOMPARE(first.picture.ok(), !firstFails);
        if (!firstFails)
            QCOMPARE(centre(first.picture.image), QColor(Qt::red));
        QCOMPARE(centre(stager.takeRest(files[1], kArea).picture.image), QColor(Qt::green));
        QCOMPARE(centre(stager.takeRest(files[2], kArea).picture.image), QColor(Qt::blue));
        QCOMPARE(stager.counts().loadedNow, 1);
        settle(pool);
    }

    void restOfABatchComesInOrderAndAPressWaitsForItsOwnPictureOnly()
    {
        // Rest b, c, d. c's decode is held: b is taken while c is still
        // decoding, and the front is known not ready until c is done. d was
        // staged (and decoded) already: taken over, not decoded again.
        QTemporaryDir dir;
        const QStringList files{writePicture(dir.filePath("b.bmp"), Qt::red),
                                writePicture(dir.filePath("c.bmp"), Qt::green),
                                writePicture(dir.filePath("d.bmp"), Qt::blue)};
        auto holdC = std::make_shared<QSemaphore>();
        Counted counted;
        counted.inner = [holdC, held = files[1]](const QString& f, const QSize& t) {
            if (f == held && !holdC->tryAcquire(1, 10000))
                return LoadedPicture{{}, QStringLiteral("held too long")};
            return decodeForBuffer(f, t);
        };
        QThreadPool stagePool;
        QThreadPool restPool;
        restPool.setMaxThreadCount(1);
        BatchStager stager(counted.decoder(), &stagePool, 0, &restPool);
        std::atomic<int> told{0};
        stager.setRestDone([&told] { ++told; });
        stager.stage(files.mid(2), kArea);
        QVERIFY(spinUntil([&] { return stager.stagedDone() == 1; }));
        stager.continueBatch(files, kArea);
        QCOMPARE(stager.restFiles(), files);
        QVERIFY(stager.stagedFiles().isEmpty());

        const Decoded b = stager.takeRest(files[0], kArea);
        QCOMPARE(centre(b.picture.image), QColor(Qt::red));
        QVERIFY(!stager.restFrontDone());
        holdC->release();
        QVERIFY(spinUntil([&] { return stager.restFrontDone(); }));
        QCOMPARE(centre(stager.takeRest(files[1], kArea).picture.image), QColor(Qt::green));
        QCOMPARE(centre(stager.takeRest(files[2], kArea).picture.image), QColor(Qt::blue));
        settle(restPool);
        QCOMPARE(counted.count(), 3);
        // Told at least of c, decoded on the rest's thread (b may have been
        // decoded by the taker).
        QVERIFY(told.load() >= 1);
        QCOMPARE(stager.counts().used, 3);
        QVERIFY(stager.restFiles().isEmpty());
    }

    void restAtANewSizeIsDecodedInTheBackground_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("decoding at the resize") << true;
        QTest::newRow("decoded at the resize, not taken yet") << false;
    }
    void restAtANewSizeIsDecodedInTheBackground()
    {
        // The rest's first picture is being decoded, or is decoded, at the
        // old size when the area grows: it is decoded again at the new size
        // on the rest's thread, and the take finds it there instead of
        // decoding it itself.
        QFETCH(bool, running);
        QTemporaryDir dir;
        const QString file = writePicture(dir.filePath("b.bmp"), Qt::red, {800, 600});
        const QSize full(800, 600);
        auto hold = std::make_shared<QSemaphore>();
        auto started = std::make_shared<QSemaphore>();
        Counted counted;
        counted.inner = [hold, started, kArea = kArea](const QString& f, const QSize& t) {
            if (t == kArea) {
                started->release();
                if (!hold->tryAcquire(1, 10000))
                    return LoadedPicture{{}, QStringLiteral("held too long")};
            }
            return decodeForBuffer(f, t);
        };
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        BatchStager stager(counted.decoder(), &pool, 0, &pool);
        stager.continueBatch({file}, kArea);
        QVERIFY(started->tryAcquire(1, 10000));
        if (!running) {
            hold->release();
            QVERIFY(spinUntil([&] { return stager.restFrontDone(); }));
        }
        stager.retargetRest(full);
        hold->release();
        QVERIFY(spinUntil([&] { return stager.restFrontDone(); }));
        const Decoded taken = stager.takeRest(file, full);
        QCOMPARE(taken.picture.image.size(), full);
        QCOMPARE(centre(taken.picture.image), QColor(Qt::red));
        QCOMPARE(stager.counts().loadedNow, 0);
        QCOMPARE(stager.counts().used, 1);
        settle(pool);
        QCOMPARE(counted.count(), 2);
    }

    void restTakenOverFromStagingIsAnnounced_data()
    {
        QTest::addColumn<bool>("doneAtTheMiss");
        QTest::newRow("staged and decoded before the miss") << true;
        QTest::newRow("staged and decoding at the miss") << false;
    }
    void restTakenOverFromStagingIsAnnounced()
    {
        // The rest is a picture staging started: whether its decode ended
        // before the miss or ends after it, the rest's owner hears of it
        // once, or the batch would come into the buffer only press by press.
        QFETCH(bool, doneAtTheMiss);
        QTemporaryDir dir;
        const QString file = writePicture(dir.filePath("b.bmp"), Qt::red);
        auto hold = std::make_shared<QSemaphore>();
        auto started = std::make_shared<QSemaphore>();
        const Decoder decoder = [hold, started](const QString& f, const QSize& t) {
            started->release();
            if (!hold->tryAcquire(1, 10000))
                return LoadedPicture{{}, QStringLiteral("held too long")};
            return decodeForBuffer(f, t);
        };
        QThreadPool stagePool;
        QThreadPool restPool;
        BatchStager stager(decoder, &stagePool, 0, &restPool);
        std::atomic<int> told{0};
        stager.setRestDone([&told] { ++told; });
        stager.stage({file}, kArea);
        QVERIFY(started->tryAcquire(1, 10000));
        if (doneAtTheMiss) {
            hold->release();
            QVERIFY(spinUntil([&] { return stager.stagedDone() == 1; }));
        }
        stager.continueBatch({file}, kArea);
        if (!doneAtTheMiss) {
            QCOMPARE(told.load(), 0);
            hold->release();
        }
        QVERIFY(spinUntil([&] { return told.load() == 1; }));
        QVERIFY(stager.restFrontDone());
        QCOMPARE(centre(stager.takeRest(file, kArea).picture.image), QColor(Qt::red));
        QCOMPARE(stager.counts().started, 1);
        settle(stagePool);
        QCOMPARE(told.load(), 1);
    }

    void restPictureNotStartedIsDecodedByTheTaker()
    {
        // The rest's thread is busy: the press decodes its picture itself,
        // once; a file changed since the batch began is read as it is now.
        QTemporaryDir dir;
        const QStringList files{writePicture(dir.filePath("b.bmp"), Qt::red),
                                writePicture(dir.filePath("c.bmp"), Qt::green)};
        QThreadPool restPool;
        restPool.setMaxThreadCount(1);
        QSemaphore hold;
        restPool.start([&hold] { hold.acquire(); });
        Counted counted;
        QThreadPool stagePool;
        BatchStager stager(counted.decoder(), &stagePool, 0, &restPool);
        stager.continueBatch(files, kArea);
        QCOMPARE(centre(stager.takeRest(files[0], kArea).picture.image), QColor(Qt::red));
        writePicture(files[1], Qt::yellow);
        setModified(files[1], QDateTime::currentDateTime().addSecs(10));
        QCOMPARE(centre(stager.takeRest(files[1], kArea).picture.image), QColor(Qt::yellow));
        hold.release();
        settle(restPool);
        QCOMPARE(counted.count(), 2);
        QCOMPARE(stager.counts().used, 1);
        QCOMPARE(stager.counts().loadedNow, 1);
    }

    void nextMissIsTheFirstRowNotHeld()
    {
        ListDocument grid;
        std::vector<GridRow> rows{{"Image", "Label", "Filename", "Reaction time"}};
        const QStringList names{"a", "b", "c", "a", "d"};
        for (int n = 1; n <= names.size(); ++n)
            rows.push_back({QString::number(n), {}, names[n - 1], {}});
        rows.push_back({});
        grid.setAllRows(std::move(rows));
        const auto held = [](const QStringList& files) {
            return [files](const QString& f) { return files.contains(f); };
        };
        QCOMPARE(imagebuffer::nextMissRow(grid, 1, held({"a", "b"})), 3);
        QCOMPARE(imagebuffer::nextMissRow(grid, 2, held({"b", "c", "a"})), 5);
        QCOMPARE(imagebuffer::nextMissRow(grid, 1, held({"a", "b", "c", "d"})), 6); // the trailing row
        QCOMPARE(imagebuffer::nextMissRow(grid, 5, held({})), 6);
    }

    void runDecodesAheadWhatComesNext()
    {
        QTemporaryDir dir;
        QStringList files;
        ListDocument grid;
        std::vector<GridRow> rows{{"Image", "Label", "Filename", "Reaction time"}};
        for (int n = 1; n <= 5; ++n) {
            files << writePicture(dir.filePath(QStringLiteral("p%1.bmp").arg(n)), QColor::fromHsv(n * 60, 200, 200));
            rows.push_back({QString::number(n), {}, files.last(), {}});
        }
        rows.push_back({});
        grid.setAllRows(std::move(rows));
        const auto size = [] { return 2; };
        const auto held = [&](const QStringList& buffer) {
            return [buffer](const QString& f) { return buffer.contains(f); };
        };
        RunAhead ahead;
        // Buffer off: the next record's picture, at the area's size,
        // and the one after it begun.
        ahead.presented(grid, 1, false, kArea, size, held({}));
        QCOMPARE(ahead.preparer().preparedPath(), files[1]);
        QCOMPARE(ahead.preparer().preparedSize(), kArea);
        QCOMPARE(ahead.preparer().afterNextFile(), files[2]);
        // The area grows (full screen): both prepared again at the new size.
        const QSize full(800, 600);
        ahead.retarget(full);
        QCOMPARE(ahead.preparer().preparedSize(), full);
        QCOMPARE(ahead.preparer().afterNextFile(), files[2]);
        QCOMPARE(ahead.preparer().take(files[1], full).image.size(), QSize(800, 600));
        QCOMPARE(ahead.preparer().counts().used, 1);
        // In a random order, the records that follow in that order (one
        // where the third is not the row after the second).
        RunOrder shuffled;
        int second = 0, third = 1;
        for (std::uint64_t seed = 1; seed < 100 && third == second + 1; ++seed) {
            shuffled = RunOrder::shuffled(1, 5, seed);
            second = shuffled.nextRow(shuffled.firstRow());
            third = shuffled.nextRow(second);
        }
        QVERIFY(third != second + 1);
        ahead.presented(grid, shuffled.firstRow(), false, kArea, size, held({}), shuffled);
        QCOMPARE(ahead.preparer().preparedPath(), files[second - 1]);
        QCOMPARE(ahead.preparer().afterNextFile(), files[third - 1]);
        // The record before the last: nothing after next.
        ahead.presented(grid, 4, false, kArea, size, held({}));
        QCOMPARE(ahead.preparer().preparedPath(), files[4]);
        QVERIFY(ahead.preparer().afterNextFile().isEmpty());
        // The last record: nothing follows.
        ahead.presented(grid, 5, false, kArea, size, held({}));
        QVERIFY(ahead.preparer().preparedPath().isEmpty());
        QVERIFY(ahead.preparer().afterNextFile().isEmpty());

        // Buffer on at size 2, records 1 and 2 buffered: the next miss is
        // record 3, which loads records 3 and 4.
        ahead.presented(grid, 1, false, kArea, size, held({}));
        ahead.presented(grid, 1, true, kArea, size, held(files.mid(0, 2)));
        QVERIFY(ahead.preparer().preparedPath().isEmpty());
        QCOMPARE(ahead.stager().stagedFiles(), files.mid(2, 2));
        ahead.retarget(full);
        QCOMPARE(ahead.stager().stagedSize(), full);
        QCOMPARE(ahead.stager().stagedFiles(), files.mid(2, 2));
        // A file of the batch is buffered already (a name repeated): the
        // miss comes later.
        ahead.presented(grid, 1, true, kArea, size, held(files.mid(0, 3)));
        QCOMPARE(ahead.stager().stagedFiles(), files.mid(3, 2));

        // The pictures held are brought to the new size in the background.
        const Decoded shown = decodeStamped(decodeForScreen, files[0], kArea);
        const QImage other = decodeForScreen(files[2], kArea).image;
        std::map<qsizetype, QImage> refitted;
        ahead.refit({shown.picture.image, other}, {shown.stamp}, full,
                    [&](qsizetype i, const QImage& done) { refitted[i] = done; });
        QTRY_COMPARE(refitted.size(), size_t(2));
        QCOMPARE(refitted[0], decodeForScreen(files[0], full).image);
        // No stamp known: scaled.
        QCOMPARE(refitted[1].size(), QSize(800, 600));
    }

    void bufferDecodingTakesOneCoreWhileTheRunIsWellAhead_data()
    {
        QTest::addColumn<int>("held");    // records after the first, held in the buffer
        QTest::addColumn<int>("staged");  // of the batch after them, decoded already
        QTest::addColumn<int>("threads"); // of the next-picture threads, decoding
        QTest::newRow("nothing ahead") << 0 << 0 << 2;
        QTest::newRow("two held") << 2 << 0 << 2;
        QTest::newRow("three held") << 3 << 0 << 1;
        QTest::newRow("one held, one staged") << 1 << 1 << 2;
        QTest::newRow("one held, two staged") << 1 << 2 << 1;
    }
    void bufferDecodingTakesOneCoreWhileTheRunIsWellAhead()
    {
        QFETCH(int, held);
        QFETCH(int, staged);
        QFETCH(int, threads);
        QTemporaryDir dir;
        QStringList files;
        ListDocument grid;
        std::vector<GridRow> rows{{"Image", "Label", "Filename", "Reaction time"}};
        for (int n = 1; n <= 8; ++n) {
            files << writePicture(dir.filePath(QStringLiteral("p%1.bmp").arg(n)), QColor::fromHsv(n * 40, 200, 200));
            rows.push_back({QString::number(n), {}, files.last(), {}});
        }
        rows.push_back({});
        grid.setAllRows(std::move(rows));
        const QStringList buffer = files.mid(0, held + 1);
        const QImage picture = decodeForScreen(files[0], kArea).image;
        RunAhead ahead;
        ahead.setHeldLookup([&](const QString& f) { return buffer.contains(f) ? picture : QImage(); });
        const auto present = [&] {
            ahead.presented(
                grid, 1, true, kArea, [] { return 4; },
                [&](const QString& f) { return buffer.contains(f); }, {}, [&] { return qsizetype(staged); });
        };
        const auto presentWhenStaged = [&] {
            present();
            QTRY_COMPARE(ahead.stager().stagedDone(), qsizetype(staged));
            present();
        };
        presentWhenStaged();
        QCOMPARE(ahead::nextPicturePool().maxThreadCount(), threads);
        // Buffer off, and the run's end: both threads again.
        ahead.presented(
            grid, 1, false, kArea, [] { return 4; }, [](const QString&) { return false; });
        QCOMPARE(ahead::nextPicturePool().maxThreadCount(), kNextPictureThreads);
        presentWhenStaged();
        QCOMPARE(ahead::nextPicturePool().maxThreadCount(), threads);
        ahead.clear();
        QCOMPARE(ahead::nextPicturePool().maxThreadCount(), kNextPictureThreads);
    }

    // A file written anew while it is decoded: the picture is stamped with
    // the version read, not the new one, so the buffer knows it from the
    // file as it stands and, brought to a new size, scales the picture it
    // holds rather than read the new file.
    void stampIsOfTheVersionRead_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("decoded and stamped") << "decode";
        QTest::newRow("a batch's first picture at the miss") << "first";
        QTest::newRow("a batch loaded at the miss") << "batch";
    }
    void stampIsOfTheVersionRead()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString file = writePicture(dir.filePath("p.bmp"), Qt::red);
        setModified(file, QDateTime::currentDateTime().addSecs(-60));
        auto rewritten = std::make_shared<std::atomic<bool>>(false);
        const Decoder decoder = [file, rewritten](const QString& f, const QSize& t) {
            LoadedPicture picture = decodeForScreen(f, t);
            if (!rewritten->exchange(true)) {
                writePicture(file, Qt::blue);
                setModified(file, QDateTime::currentDateTime().addSecs(10));
            }
            return picture;
        };
        const QSize size(320, 240);
        Decoded decoded;
        QThreadPool pool;
        BatchStager stager(decoder, &pool, 0, &pool);
        if (how == "decode")
            decoded = decodeStamped(decoder, file, size);
        else if (how == "first")
            decoded = stager.takeFirst({file}, size);
        else
            decoded = stager.take({file}, size).value(0);
        QVERIFY(rewritten->load());
        QVERIFY(decoded.picture.ok());
        QCOMPARE(centre(decoded.picture.image), QColor(Qt::red));
        QVERIFY(decoded.stamp.exists);
        QVERIFY(decoded.stamp != stampFile(file));
        const QImage refitted = refitPicture(decoded.picture.image, decoded.stamp, {800, 600});
        QCOMPARE(refitted.size(), QSize(800, 600));
        QCOMPARE(centre(refitted), QColor(Qt::red));
    }

    void refitDecodesAgainOnlyWhileTheFileIsUnchanged()
    {
        QTemporaryDir dir;
        const QString file = writePicture(dir.filePath("p.bmp"), Qt::red, {400, 300});
        const FileStamp stamp = stampFile(file);
        const QImage held = decodeForScreen(file, {320, 240}).image;
        QCOMPARE(held.size(), QSize(320, 240));
        // Fits already: kept as it is.
        QCOMPARE(refitPicture(held, stamp, {640, 240}), held);
        // Unchanged file: decoded at the new size.
        const QImage again = refitPicture(held, stamp, {800, 600});
        QCOMPARE(again, decodeForScreen(file, {800, 600}).image);
        // Changed since: the held picture, scaled; the new file is not shown.
        writePicture(file, Qt::blue, {400, 300});
        setModified(file, QDateTime::currentDateTime().addSecs(10));
        const QImage scaled = refitPicture(held, stamp, {800, 600});
        QCOMPARE(scaled.size(), QSize(800, 600));
        QCOMPARE(centre(scaled), QColor(Qt::red));
    }
};

FLICKMARROW_TEST(TestPicturesAhead)

// The same in the real run window: what the subject sees and what the
// operator reads must be what reading at the press gave.
class TestDecodingAheadInARun : public QObject {
    Q_OBJECT
    static QString memo() { return MainForm->bufferDisplay->toPlainText(); }

private slots:
    void nextPictureUsedOnlyWhileItsFileIsUnchanged_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("unchanged") << false;
        QTest::newRow("replaced before the press") << true;
    }
    void nextPictureUsedOnlyWhileItsFileIsUnchanged()
    {
        QFETCH(bool, replaced);
        RunFixture run;
        const QString b = run.picture("b.bmp", Qt::green);
        run.records({run.picture("a.bmp", Qt::red), b, run.picture("c.bmp", Qt::blue)});
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            // Record 2's picture is decoded ahead at the size of the area.
            QTRY_COMPARE(f.ahead().preparer().preparedSize(), f.Image1->size());
            QCOMPARE(f.ahead().preparer().preparedPath(), b);
            if (replaced) {
                run.picture("b.bmp", Qt::yellow);
                setModified(b, QDateTime::currentDateTime().addSecs(10));
            }
            const AheadCounts before = f.ahead().preparer().counts();
            run.clock->set({QTime(12, 0, 2), QTime(12, 0, 2, 500)});
            run.press();
            QCOMPARE(run.shownColor(), replaced ? QColor(Qt::yellow) : QColor(Qt::green));
            QCOMPARE(f.ahead().preparer().counts().used - before.used, replaced ? 0 : 1);
            QCOMPARE(f.Image1->picture().size(), fitRect({320, 240}, f.Image1->size()).size());
            // And record 3's is on its way.
            QCOMPARE(f.ahead().preparer().preparedPath(), run.app.path("c.bmp"));
            run.clock->set({QTime(12, 0, 3)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.grid().cell(3, 1), QStringLiteral("2"));
        QVERIFY(!run.grid().cell(3, 2).isEmpty());
    }

    void preparedFailureIsReportedAtItsRecord()
    {
        RunFixture run;
        run.app.writeFile("bad.jpg", "\xff\xd8\xff\xe0 not a picture");
        run.records({run.picture("a.bmp", Qt::red), run.app.path("bad.jpg"), run.picture("c.bmp", Qt::blue)});
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            // Decoding it ahead says nothing yet.
            QTRY_COMPARE(f.ahead().preparer().preparedSize(), f.Image1->size());
            const QString before = run.app.main().statusText();
            QVERIFY(before != QStringLiteral("Error opening image!"));
            run.clock->set({QTime(12, 0, 2), QTime(12, 0, 2, 500)});
            run.press();
            QCOMPARE(f.ahead().preparer().counts().used, 1);
            QCOMPARE(run.app.main().statusText(), QStringLiteral("Error opening image!"));
            QCOMPARE(run.shownColor(), QColor(Qt::red));
            run.clock->set({QTime(12, 0, 5)});
            run.press();
            QCOMPARE(run.shownColor(), QColor(Qt::blue));
            run.clock->set({QTime(12, 0, 7)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QCOMPARE(run.grid().cell(3, 2), QString());
        QCOMPARE(run.grid().cell(3, 3), QStringLiteral("2"));
        QCOMPARE(run.app.main().statusText(), QStringLiteral("Running test completed. 1 picture not shown: record 2."));
    }

    void stagedBatchLeavesWhatLoadingAtTheMissLeaves_data()
    {
        QTest::addColumn<bool>("staged");
        QTest::addColumn<bool>("failing");
        QTest::newRow("staged") << true << false;
        QTest::newRow("loaded at the miss") << false << false;
        QTest::newRow("staged, a later file fails") << true << true;
        QTest::newRow("loaded at the miss, a later file fails") << false << true;
    }
    void stagedBatchLeavesWhatLoadingAtTheMissLeaves()
    {
        QFETCH(bool, staged);
        QFETCH(bool, failing);
        RunFixture run;
        run.app.attachRunLog();
        OptionsForm->bufferCheckBox->setChecked(true);
        OptionsForm->bufferSize->setValue(3);
        QStringList files;
        for (int i = 1; i <= 7; ++i)
            files << run.picture(QStringLiteral("p%1.bmp").arg(i), QColor::fromHsv(i * 45, 220, 230));
        if (failing)
            run.app.writeFile("p5.bmp", "BM not a bitmap");
        run.records(files);
        run.clock->set({QTime(12, 0)});
        QString memoAtMiss;
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            // While records 1-3 are presented, the batch of record 4 is
            // staged, a picture for each of the batch's pictures let go.
            QTRY_COMPARE(f.ahead().stager().stagedFiles(), files.mid(3, 1));
            for (int s = 1; s <= 2; ++s) {
                run.clock->set({QTime(12, 0, s)});
                run.press();
            }
            QTRY_COMPARE(f.ahead().stager().stagedFiles(), files.mid(3, 3));
            QTRY_COMPARE(f.ahead().stager().stagedSize(), f.Image1->size());
            QTRY_COMPARE(f.ahead().stager().stagedDone(), 3);
            if (!staged)
                f.ahead().stager().clear();
            memoAtMiss = memo();
            const AheadCounts before = f.ahead().stager().counts();
            run.clock->set({QTime(12, 0, 3)});
            run.press(); // record 4: the miss
            QCOMPARE(run.shownColor(), QColor(QColor::fromHsv(4 * 45, 220, 230).rgb()));
            // Only the record's own picture is decoded at the press, and
            // only when it was not staged; the rest comes from the
            // background.
            QCOMPARE(f.ahead().stager().counts().loadedNow - before.loadedNow, staged ? 0 : 1);
            if (failing)
                QTRY_COMPARE(run.app.main().statusText(), QStringLiteral("Error filling image buffer!"));
            else
                QTRY_VERIFY(memo() != memoAtMiss);
            QCOMPARE(f.ahead().stager().counts().used - before.used, staged ? (failing ? 2 : 3) : (failing ? 1 : 2));
            run.clock->set({QTime(12, 0, 4)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        const TRunForm& f = run.form();
        if (failing) {
            QCOMPARE(f.BufferedFiles, files.mid(3, 1));
            QCOMPARE(memo(), memoAtMiss);
            // No word of the failure once the run is over; the log is named.
            QCOMPARE(run.app.main().statusText(), QStringLiteral("Running test completed. Results saved to %1.")
                                                      .arg(QFileInfo(ResultsLog->filePath()).fileName()));
        } else {
            QCOMPARE(f.BufferedFiles, files.mid(3, 3));
            QCOMPARE(memo(), (QStringList{"BUFFER CONTENT", "Buffered filenames (3):"} + files.mid(3, 3)
                              + QStringList{"Number of buffered images: 3"})
                                 .join(QLatin1Char('\n')));
        }
        QCOMPARE(f.BufferedStamps.size(), f.BufferedFiles.size());
        // Each buffered picture is its file read at the area's size, but for
        // record 4's, let go once shown for the next batch's staging.
        QVERIFY(f.BufferedPictures.value(0).isNull());
        for (qsizetype i = 1; i < f.BufferedPictures.size(); ++i)
            QCOMPARE(f.BufferedPictures[i], decodeForBuffer(f.BufferedFiles[i], f.Image1->size()).image);
        // Record 4, the miss, was shown and timed.
        QVERIFY(!run.grid().cell(3, 4).isEmpty());
        // Its log line: no buffer hit, the first of its batch, but ready
        // ahead when it was staged; record 1 had nothing decoded ahead.
        const LogRow first = logLine(ResultsLog->filePath(), 1);
        const LogRow miss = logLine(ResultsLog->filePath(), 4);
        QCOMPARE(first.at(QStringLiteral("ready_ahead")), QStringLiteral("no"));
        QCOMPARE(miss.at(QStringLiteral("buffer_hit")), QStringLiteral("no"));
        QCOMPARE(miss.at(QStringLiteral("ready_ahead")), staged ? QStringLiteral("yes") : QStringLiteral("no"));
    }

    void fullScreenBringsPicturesToTheNewSize_data()
    {
        QTest::addColumn<bool>("buffer");
        QTest::newRow("buffer off") << false;
        QTest::newRow("buffer on") << true;
    }
    void fullScreenBringsPicturesToTheNewSize()
    {
        QFETCH(bool, buffer);
        RunFixture run;
        OptionsForm->bufferCheckBox->setChecked(buffer);
        OptionsForm->bufferSize->setValue(2);
        QStringList files;
        for (int i = 1; i <= 5; ++i)
            files << run.picture(QStringLiteral("p%1.bmp").arg(i), QColor::fromHsv(i * 60, 220, 230), {400, 100});
        run.records(files);
        run.clock->set({QTime(12, 0)});
        const auto fitted = [](const TRunForm& f) { return fitRect({400, 100}, f.Image1->size()).size(); };
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QTRY_COMPARE(f.Image1->picture().size(), fitted(f));
            const QSize windowed = f.Image1->size();
            QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY(f.Image1->size() != windowed);
            // The picture on screen, the buffer and what is decoded ahead
            // follow the new size.
            QTRY_COMPARE(f.Image1->picture().size(), fitted(f));
            QTRY_COMPARE(buffer ? f.ahead().stager().stagedSize() : f.ahead().preparer().preparedSize(),
                         f.Image1->size());
            for (const QImage& p : f.BufferedPictures)
                if (!p.isNull()) // not let go once shown
                    QTRY_COMPARE(p.size(), fitted(f));
            const AheadCounts before = buffer ? f.ahead().stager().counts() : f.ahead().preparer().counts();
            for (int s = 1; s <= 2; ++s) {
                run.clock->set({QTime(12, 0, s)});
                run.press(); // record 2 (buffered or prepared), then 3 (staged or prepared)
                QCOMPARE(f.Image1->picture().size(), fitted(f));
                QCOMPARE(run.shownColor(), QColor(QColor::fromHsv((s + 1) * 60, 220, 230).rgb()));
            }
            const AheadCounts after = buffer ? f.ahead().stager().counts() : f.ahead().preparer().counts();
            // Nothing decoded at a press: record 3 came from staging (and
            // record 4, the rest of its batch, may have come in by now).
            QVERIFY(after.used - before.used >= (buffer ? 1 : 2));
            QCOMPARE(after.loadedNow, before.loadedNow);
            run.clock->set({QTime(12, 0, 4)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
    }
};

FLICKMARROW_TEST(TestDecodingAheadInARun)
#include "test_picturesahead.moc"
