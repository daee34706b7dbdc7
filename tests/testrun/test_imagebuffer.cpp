// Tests of the image buffer: batches ahead of the run, lookups, misses, failed files.
#include "runfixture.h"
#include "settings/optionsform.h"
#include "support/testmain.h"
#include "testrun/builtinpicture.h"
#include "testrun/imagebuffer.h"
#include "common/tsanannotations.h"
#include "testrun/picturesahead.h"
#include "presentation/pictureview.h"
#include "testrun/runahead.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace {
const QString kBufferError = QStringLiteral("Error filling image buffer!");

// A run window with the buffer on at a given size, and records whose
// pictures each have a colour of their own.
struct BufferRun {
    explicit BufferRun(int size = 10)
    {
        OptionsForm->bufferCheckBox->setChecked(true);
        OptionsForm->bufferSize->setValue(size);
    }
    static QColor colorOf(int n) { return QColor(QColor::fromHsv(n * 37 % 360, 220, 230).rgb()); }
    // Records 1..n with pictures p1.bmp... named as the list holds them.
    QStringList records(int n)
    {
        QStringList files;
        for (int i = 1; i <= n; ++i)
            files << run.picture(QStringLiteral("p%1.bmp").arg(i), colorOf(i));
        run.records(files);
        return files;
    }
    // Presents record `row` as a run step does.
    bool present(int row) const
    {
        run.grid().selectRow(row);
        return run.app.main().ShowCurrentImage();
    }
    QStringList memo() const { return run.app.main().bufferDisplay->toPlainText().split(QLatin1Char('\n')); }
    QColor shown() const
    {
        const QImage& picture = run.form().Image1->picture();
        return picture.pixelColor(picture.rect().center());
    }
    const QStringList& files() const { return run.form().BufferedFiles; }
    const QList<QImage>& pictures() const { return run.form().BufferedPictures; }

    RunFixture run;
};

QStringList memoFor(const QStringList& files)
{
    return QStringList{"BUFFER CONTENT", QStringLiteral("Buffered filenames (%1):").arg(files.size())} + files
           + QStringList{QStringLiteral("Number of buffered images: %1").arg(files.size())};
}
} // namespace

class TestImageBuffer : public QObject {
    Q_OBJECT
private slots:
    void lookupComparesFilesAsTheFileSystemDoes()
    {
        QList<FileStamp> buffered;
        for (const char* path : {"/p/a.jpg", "/p/B.jpg", "/p/b.jpg", "/p/b.jpg"})
            buffered << FileStamp{QString::fromLatin1(path)};
        buffered << FileStamp{QDir::tempPath() + "/x.jpg"};
        QCOMPARE(imagebuffer::find(buffered, "/p/a.jpg"), 0);
        QCOMPARE(imagebuffer::find(buffered, "/P/A.JPG"), -1);
        QCOMPARE(imagebuffer::find(buffered, "/p/b.jpg"), 2);
        QCOMPARE(imagebuffer::find(buffered, "/p/c.jpg"), -1);
        QCOMPARE(imagebuffer::find(buffered, QString()), -1);
        QCOMPARE(imagebuffer::find({}, "/p/a.jpg"), -1);
        // A relative name stands for the file in the current folder.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(QDir::tempPath());
        const qsizetype relative = imagebuffer::find(buffered, "x.jpg");
        QDir::setCurrent(cwd);
        QCOMPARE(relative, 4);
    }

    void aHeldCopyIsTheEntrysOwnOrTheBatchsNextOfTheSameFile()
    {
        // a, b, a, a: the first a let go once shown, the second a too.
        QList<FileStamp> buffered;
        for (const char* path : {"/p/a.jpg", "/p/b.jpg", "/p/a.jpg", "/p/a.jpg"})
            buffered << FileStamp{QString::fromLatin1(path)};
        QImage b(4, 4, QImage::Format_RGB32), a(4, 4, QImage::Format_RGB32);
        b.fill(Qt::green);
        a.fill(Qt::red);
        const QList<QImage> pictures{QImage(), b, QImage(), a};
        QCOMPARE(imagebuffer::heldCopy(buffered, pictures, 1), b);
        QCOMPARE(imagebuffer::heldCopy(buffered, pictures, 0).cacheKey(), a.cacheKey());
        QCOMPARE(imagebuffer::heldCopy(buffered, pictures, 2).cacheKey(), a.cacheKey());
        // Every copy let go, or no entry at all.
        QVERIFY(imagebuffer::heldCopy(buffered, {QImage(), b, QImage(), QImage()}, 0).isNull());
        QVERIFY(imagebuffer::heldCopy(buffered, pictures, -1).isNull());
    }

    void batchesFollowTheListInSteps()
    {
        // Size 10 from record 1: records 1-10 load at once (the first at
        // the miss, the rest as they are decoded), 2-10 are hits, 11 is a
        // miss that loads 11-20.
        BufferRun b;
        const QStringList files = b.records(25);
        QVERIFY(b.present(1));
        QCOMPARE(b.shown(), BufferRun::colorOf(1));
        QTRY_COMPARE(b.memo(), memoFor(files.mid(0, 10)));
        QCOMPARE(b.files(), files.mid(0, 10));
        QCOMPARE(b.pictures().size(), 10);
        // Each picture is its own file's, decoded at the window's display
        // size; the one shown is let go at once, as a next batch follows
        // and is staged in its place.
        QVERIFY(b.pictures()[0].isNull());
        for (int i = 1; i < 10; ++i) {
            QCOMPARE(b.pictures()[i].pixelColor(5, 5), BufferRun::colorOf(i + 1));
            QCOMPARE(b.pictures()[i].size(), fitRect({320, 240}, b.run.form().displaySize()).size());
        }

        b.run.app.main().bufferDisplay->setPlainText(QStringLiteral("untouched"));
        for (int r = 2; r <= 10; ++r) {
            const qint64 key = b.pictures()[r - 1].cacheKey();
            QVERIFY(b.present(r));
            QCOMPARE(b.shown(), BufferRun::colorOf(r));
            QCOMPARE(b.run.form().Image1->picture().cacheKey(), key);
            // Shown, so let go; the later ones are still held.
            QVERIFY(b.pictures()[r - 1].isNull());
            if (r < 10)
                QVERIFY(!b.pictures()[r].isNull());
            // Staging takes the room: one picture of the next batch for each
            // one let go that is no longer on screen, and one more.
            QTRY_COMPARE(b.run.form().ahead().stager().stagedFiles(), files.mid(10, r));
        }
        QCOMPARE(b.run.app.main().bufferDisplay->toPlainText(), QStringLiteral("untouched"));
        QCOMPARE(b.files(), files.mid(0, 10));

        QVERIFY(b.present(11));
        QCOMPARE(b.shown(), BufferRun::colorOf(11));
        QTRY_COMPARE(b.memo(), memoFor(files.mid(10, 10)));
        QCOMPARE(b.files(), files.mid(10, 10));
        QCOMPARE(b.run.app.main().statusText(), QStringLiteral("New list created."));
    }

    void aReturnToAPictureLetGoReadsItAgain()
    {
        // Restart after the first record: its picture was let go for the
        // next batch's staging. It is still a hit (the buffer display is not
        // rewritten), read from its file again.
        BufferRun b(2);
        const QStringList files = b.records(4);
        QVERIFY(b.present(1));
        QVERIFY(b.present(2));
        QTRY_COMPARE(b.memo(), memoFor(files.mid(0, 2)));
        QVERIFY(b.pictures()[0].isNull() && b.pictures()[1].isNull());
        b.run.app.main().bufferDisplay->setPlainText(QStringLiteral("untouched"));
        b.run.form().beginRun(QString());
        QVERIFY(b.present(1));
        QCOMPARE(b.shown(), BufferRun::colorOf(1));
        QCOMPARE(b.run.form().Image1->picture().size(), fitRect({320, 240}, b.run.form().displaySize()).size());
        QCOMPARE(b.run.app.main().bufferDisplay->toPlainText(), QStringLiteral("untouched"));
        QCOMPARE(b.files(), files.mid(0, 2));
        QVERIFY(b.run.form().pictureOnScreen());
        // Unreadable since: not shown, and the operator is told, as when a
        // batch meets such a file.
        b.run.app.writeFile("p2.bmp", "BM not a bitmap");
        QVERIFY(b.present(2));
        QVERIFY(!b.run.form().pictureOnScreen());
        QCOMPARE(b.run.app.main().statusText(), kBufferError);
        QCOMPARE(b.shown(), BufferRun::colorOf(1));
        QCOMPARE(b.run.app.main().bufferDisplay->toPlainText(), QStringLiteral("untouched"));
        // Gone: a miss on a missing file, which empties the batch.
        QFile::remove(files[0]);
        QVERIFY(b.present(1));
        QVERIFY(!b.run.form().pictureOnScreen());
        QCOMPARE(b.memo(), memoFor({}));
    }

    void aRunPresentsFromTheBuffer()
    {
        // Through the real window: times are written as with the files, and
        // the pictures come from the batch.
        BufferRun b(2);
        const QStringList files = b.records(3);
        b.run.clock->set({QTime(12, 0)});
        b.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QCOMPARE(b.run.shownColor(), BufferRun::colorOf(1));
            b.run.clock->set({QTime(12, 0, 2), QTime(12, 0, 2)});
            b.run.press();
            QCOMPARE(b.run.shownColor(), BufferRun::colorOf(2));
            QCOMPARE(b.files(), files.mid(0, 2));
            b.run.clock->set({QTime(12, 0, 5), QTime(12, 0, 7)});
            b.run.press();
            QCOMPARE(b.run.shownColor(), BufferRun::colorOf(3));
            QCOMPARE(b.files(), files.mid(2, 1));
            b.run.clock->set({QTime(12, 0, 9)});
            b.run.press();
        });
        b.run.app.main().RunTest();
        QVERIFY(!b.run.leftOpen);
        QCOMPARE(b.run.grid().cell(3, 1), QStringLiteral("2"));
        QCOMPARE(b.run.grid().cell(3, 2), QStringLiteral("3"));
        QCOMPARE(b.run.grid().cell(3, 3), QStringLiteral("2"));
    }

    void repeatedNamesAndLetterCase()
    {
        BufferRun b;
        const QString a = b.run.picture("a.bmp", Qt::red);
        const QString upperA = b.run.picture("A.bmp", Qt::green);
        const QString c = b.run.picture("c.bmp", Qt::blue);
        // Row 2 names a.bmp again: loaded and listed twice, the lookup takes
        // the first. A.bmp is another file on this system: its own picture.
        // A.BMP exists nowhere: it is not a.bmp's picture.
        QString missing = a;
        missing.replace("a.bmp", "A.BMP");
        b.run.records({a, a, upperA, c, missing});
        QVERIFY(b.present(1));
        QTRY_COMPARE(b.files(), (QStringList{a, a, upperA, c}));
        QCOMPARE(b.pictures().size(), 4);
        QVERIFY(b.pictures()[0].cacheKey() != b.pictures()[1].cacheKey());
        QVERIFY(b.present(2));
        QCOMPARE(b.run.form().Image1->picture().cacheKey(), b.pictures()[0].cacheKey());
        QVERIFY(b.present(3));
        QVERIFY(b.present(3));
        QCOMPARE(b.shown(), QColor(Qt::green));
        b.run.form().beginRun(QString());
        QVERIFY(b.present(5));
        QVERIFY(!b.run.form().pictureOnScreen());
        QCOMPARE(b.run.form().NotShownRecords, QList<int>{5});
        QCOMPARE(b.shown(), QColor(Qt::green));
        QVERIFY(b.files().isEmpty());
    }

    void aRepeatedFileLetGoShowsItsSecondCopy()
    {
        // Record 1's picture is let go once shown (a next batch follows);
        // record 2 names the same file, loaded twice in the batch: it shows
        // the second copy, not the file read again at the press.
        BufferRun b(3);
        const QString a = b.run.picture("a.bmp", Qt::red);
        const QString c = b.run.picture("c.bmp", Qt::blue);
        b.run.records({a, a, c, b.run.picture("d.bmp", Qt::black)});
        QVERIFY(b.present(1));
        QTRY_COMPARE(b.files(), (QStringList{a, a, c}));
        QVERIFY(b.pictures()[0].isNull());
        const qint64 second = b.pictures()[1].cacheKey();
        b.run.picture("a.bmp", Qt::green);
        QVERIFY(b.present(2));
        QCOMPARE(b.run.form().Image1->picture().cacheKey(), second);
        QCOMPARE(b.shown(), QColor(Qt::red));
    }

    void sameNamesInTwoListsAreTwoPictures()
    {
        // Two lists in two folders name their pictures alike; each run shows
        // its own list's pictures.
        BufferRun b;
        b.run.picture("first/p.bmp", Qt::red);
        b.run.picture("second/p.bmp", Qt::blue);
        b.run.records({"p.bmp"});
        QColor seen[2];
        for (int i = 0; i < 2; ++i) {
            b.run.app.main().ListFileName = b.run.app.path(i == 0 ? "first/list.csv" : "second/list.csv");
            b.run.onRun([&](TRunForm& f) {
                // The first picture shows once it is presented.
                QTRY_VERIFY(!f.timing().awaitsWindow());
                seen[i] = b.run.shownColor();
                f.End2->trigger();
            });
            b.run.grid().selectRow(1);
            b.run.app.main().RunTest();
        }
        QCOMPARE(seen[0], QColor(Qt::red));
        QCOMPARE(seen[1], QColor(Qt::blue));
        QCOMPARE(b.files(), QStringList{"p.bmp"});
        QCOMPARE(b.run.form().BufferedStamps.value(0).path, b.run.app.path("second/p.bmp"));
    }

    void batchEnds_data()
    {
        QTest::addColumn<QStringList>("column0");
        QTest::addColumn<QList<bool>>("exists");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("loaded");
        const QStringList numbers{"1", "2", "3", "4", "5"};
        const QList<bool> all{true, true, true, true, true};
        QTest::newRow("at a non-record") << QStringList{"1", "2", "x", "4", "5"} << all << 1 << 2;
        QTest::newRow("at a missing file") << numbers << QList<bool>{true, true, true, false, true} << 2 << 2;
        QTest::newRow("at the last record") << numbers << all << 5 << 1;
        QTest::newRow("at the size") << numbers << all << 1 << 3;
    }
    void batchEnds()
    {
        QFETCH(QStringList, column0);
        QFETCH(QList<bool>, exists);
        QFETCH(int, start);
        QFETCH(int, loaded);
        BufferRun b(3);
        const QStringList files = b.records(5);
        for (int i = 0; i < 5; ++i) {
            b.run.grid().setCell(0, i + 1, column0[i]);
            if (!exists[i])
                QFile::remove(files[i]);
        }
        QVERIFY(b.present(start));
        QTRY_COMPARE(b.memo(), memoFor(files.mid(start - 1, loaded)));
        QCOMPARE(b.files(), files.mid(start - 1, loaded));
    }

    void currentFileMissingOnAMiss()
    {
        // The batch is empty, the picture on screen stays, no message, and
        // the run goes on; but the record gets no time.
        BufferRun b;
        b.run.records({b.run.app.path("gone.bmp"), b.run.picture("b.bmp", Qt::blue)});
        b.run.clock->set({QTime(12, 0)});
        QVERIFY(b.present(1));
        QVERIFY(b.files().isEmpty() && b.pictures().isEmpty());
        QCOMPARE(b.memo(), memoFor({}));
        QCOMPARE(b.run.form().Image1->picture(), screenReady(builtInPicture()));
        // No picture of the record reached the screen: no clock runs for it.
        QVERIFY(!b.run.form().StartTime);
        QVERIFY(!b.run.form().pictureOnScreen());
        QCOMPARE(b.run.app.main().statusText(), QStringLiteral("New list created."));
    }

    // Through the real window: a missing picture in the middle of a run
    // gives its record no time (an earlier run's time goes too), the next
    // record is timed as usual, and the operator is told after the run.
    void missingPictureMidRun()
    {
        BufferRun b(2);
        const QStringList files = b.records(3);
        QFile::remove(files[1]);
        b.run.grid().setCell(3, 2, QStringLiteral("9.999"));
        b.run.clock->set({QTime(12, 0)});
        b.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            b.run.clock->set({QTime(12, 0, 2), QTime(12, 0, 2, 10)});
            b.run.press();
            QCOMPARE(b.run.grid().cell(3, 1), QStringLiteral("2"));
            QCOMPARE(b.run.grid().cell(3, 2), QString());
            QCOMPARE(b.run.grid().selection().top, 2);
            QCOMPARE(b.run.shownColor(), BufferRun::colorOf(1));
            // That press writes nothing: the next reading is record 3's start.
            b.run.clock->set({QTime(12, 0, 4, 20)});
            b.run.press();
            QCOMPARE(b.run.grid().cell(3, 2), QString());
            QCOMPARE(b.run.shownColor(), BufferRun::colorOf(3));
            b.run.clock->set({QTime(12, 0, 5)});
            b.run.press();
        });
        b.run.app.main().RunTest();
        QVERIFY(!b.run.leftOpen);
        QCOMPARE(b.run.grid().cell(3, 3), QStringLiteral("0.980"));
        QCOMPARE(b.run.app.main().statusText(), QStringLiteral("Running test completed. 1 picture not shown: record 2."));
    }

    void aFileThatFailsToLoad_data()
    {
        QTest::addColumn<int>("failing");
        QTest::newRow("a later file of the batch") << 2;
        QTest::newRow("the current record's file") << 0;
    }
    void aFileThatFailsToLoad()
    {
        // The pictures before it stay and the memo keeps its text. The
        // current record's picture is shown and timed when it loaded.
        QFETCH(int, failing);
        BufferRun b;
        b.run.app.writeFile("bad.jpg", "\xff\xd8\xff\xe0 not a picture");
        QStringList files{b.run.picture("a.bmp", Qt::red), b.run.picture("b.bmp", Qt::green),
                          b.run.picture("c.bmp", Qt::yellow), b.run.picture("d.bmp", Qt::blue)};
        files[failing] = b.run.app.path("bad.jpg");
        b.run.records(files);
        b.run.app.main().bufferDisplay->setPlainText(QStringLiteral("earlier"));
        b.run.clock->set({QTime(12, 0)});
        QString status;
        b.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QTRY_COMPARE(b.run.app.main().statusText(), kBufferError);
            status = b.run.app.main().statusText();
            QCOMPARE(b.files(), files.mid(0, failing));
            QCOMPARE(b.pictures().size(), failing);
            // Nothing after the failing file comes in later: the rest of the
            // batch, begun while its first picture was decoded, went with it.
            QVERIFY(f.ahead().stager().restFiles().isEmpty());
            QCOMPARE(b.run.app.main().bufferDisplay->toPlainText(), QStringLiteral("earlier"));
            if (failing == 0) {
                // The built-in picture stays, as it is or already refitted
                // to the area (the refit runs in the background).
                const QImage builtIn = screenReady(builtInPicture());
                const QImage shown = f.Image1->picture();
                if (shown.size() != builtIn.size()) {
                    QVERIFY(!shown.isNull());
                    QVERIFY(qAbs(shown.width() * builtIn.height() - shown.height() * builtIn.width())
                            <= builtIn.width() + builtIn.height());
                    QVERIFY(nearColor(shown.pixelColor(shown.rect().center()),
                                      builtIn.pixelColor(builtIn.rect().center())));
                } else {
                    QCOMPARE(shown, builtIn);
                }
            } else
                QCOMPARE(b.run.shownColor(), QColor(Qt::red));
            b.run.clock->set({QTime(12, 0, 2)});
            b.run.press();
            // The next record is a hit all the same.
            if (failing > 0)
                QCOMPARE(b.run.shownColor(), QColor(Qt::green));
            b.run.clock->set({QTime(12, 0, 4)});
            f.End2->trigger();
        });
        b.run.app.main().RunTest();
        QCOMPARE(status, kBufferError);
        QCOMPARE(b.run.grid().cell(3, 1), failing == 0 ? QString() : QStringLiteral("2"));
        QCOMPARE(b.run.grid().cell(3, 2), QStringLiteral("2"));
        QCOMPARE(b.run.form().NotShownRecords, failing == 0 ? QList<int>{1} : QList<int>{});
    }

    void aPressBeforeItsPictureIsDecoded_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("all pictures good") << false;
        QTest::newRow("a later file fails") << true;
    }
    void aPressBeforeItsPictureIsDecoded()
    {
        // The threads that decode the rest of a batch are held: the press
        // after the batch's first picture decodes its own picture at once.
        // The buffer display keeps its text until the whole batch is in, and
        // a later file that fails says so once its turn comes, leaving what
        // it always left.
        QFETCH(bool, failing);
        BufferRun b(4);
        QStringList files = b.records(4);
        if (failing)
            b.run.app.writeFile("p3.bmp", "BM not a bitmap");
        b.run.app.main().bufferDisplay->setPlainText(QStringLiteral("earlier"));
        auto hold = std::make_shared<QSemaphore>();
        // Pictures presented outside a run may have left the buffer's
        // decoding on one of its threads; a run's end gives it both.
        b.run.form().ahead().clear();
        const int threads = ahead::nextPicturePool().maxThreadCount();
        QCOMPARE(threads, ahead::kNextPictureThreads);
        // The pool's threads may be idle ones from earlier tests, which Qt
        // hands the task to in a way ThreadSanitizer does not see.
        static char held;
        auto holding = std::make_shared<QSemaphore>();
        for (int i = 0; i < threads; ++i) {
            FLICKMARROW_HANDOFF_SEND(&held);
            ahead::nextPicturePool().start([hold, holding] {
                FLICKMARROW_HANDOFF_RECEIVE(&held);
                holding->release();
                hold->tryAcquire(1, 10000);
            });
            FLICKMARROW_HANDOFF_SENT();
        }
        // Every thread holds before the run begins: a decode an earlier test
        // left running would otherwise free a thread for the rest, which is
        // queued ahead of a holder not yet started.
        QVERIFY(holding->tryAcquire(threads, 10000));
        struct Release {
            std::shared_ptr<QSemaphore> hold;
            int threads;
            ~Release() { hold->release(threads); }
        } release{hold, threads};
        b.run.clock->set({QTime(12, 0)});
        b.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QCOMPARE(b.files(), files.mid(0, 1));
            b.run.clock->set({QTime(12, 0, 2)});
            b.run.press();
            QCOMPARE(b.run.shownColor(), BufferRun::colorOf(2));
            QVERIFY(f.pictureOnScreen());
            QCOMPARE(b.files(), files.mid(0, 2));
            QCOMPARE(b.run.app.main().bufferDisplay->toPlainText(), QStringLiteral("earlier"));
            QCOMPARE(b.run.app.main().statusText(), QStringLiteral("New list created."));
            hold->release();
            if (failing) {
                QTRY_COMPARE(b.run.app.main().statusText(), kBufferError);
                QCOMPARE(b.files(), files.mid(0, 2));
                QCOMPARE(b.run.app.main().bufferDisplay->toPlainText(), QStringLiteral("earlier"));
            } else {
                QTRY_COMPARE(b.memo(), memoFor(files));
            }
            b.run.clock->set({QTime(12, 0, 3)});
            b.run.press();
            // Record 3: a hit, or the failing file again at its own miss.
            if (failing) {
                QVERIFY(!f.pictureOnScreen());
                QVERIFY(b.files().isEmpty());
            } else {
                QCOMPARE(b.run.shownColor(), BufferRun::colorOf(3));
            }
            b.run.clock->set({QTime(12, 0, 4)});
            f.End2->trigger();
        });
        b.run.app.main().RunTest();
        QVERIFY(!b.run.leftOpen);
        QVERIFY(!b.run.grid().cell(3, 2).isEmpty());
        QCOMPARE(b.run.grid().cell(3, 3).isEmpty(), failing);
    }

    void aLaterRunBeginsWithAHit()
    {
        // The picture shown is the one loaded then, even though the file has
        // changed since.
        BufferRun b;
        const QStringList files = b.records(3);
        QVERIFY(b.present(1));
        QTRY_COMPARE(b.memo(), memoFor(files));
        b.run.picture("p1.bmp", Qt::black);
        b.run.picture("p2.bmp", Qt::black);
        b.run.clock->set({QTime(12, 0)});
        b.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.timing().awaitsWindow());
            QCOMPARE(b.run.shownColor(), BufferRun::colorOf(1));
            f.End2->trigger();
        });
        b.run.grid().selectRow(1);
        b.run.app.main().RunTest();
        QVERIFY(b.present(2));
        QCOMPARE(b.shown(), BufferRun::colorOf(2));
        QCOMPARE(b.files(), files);
    }

    void sizeIsReadAtEachMiss()
    {
        BufferRun b(2);
        const QStringList files = b.records(8);
        QVERIFY(b.present(1));
        QTRY_COMPARE(b.files(), files.mid(0, 2));
        OptionsForm->bufferSize->setValue(5);
        QVERIFY(b.present(2));
        QCOMPARE(b.files(), files.mid(0, 2));
        QVERIFY(b.present(3));
        QTRY_COMPARE(b.memo(), memoFor(files.mid(2, 5)));
        QCOMPARE(b.files(), files.mid(2, 5));
    }

    void uncheckingTheBoxAndCancellingStopsTheBuffer()
    {
        // The run reads the dialog's controls, which keep a cancelled edit;
        // the buffer itself stays as it was.
        BufferRun b;
        const QStringList files = b.records(3);
        QVERIFY(b.present(1));
        QTRY_COMPARE(b.memo(), memoFor(files));
        b.run.app.dialogs.dialogScripts << [](QDialog& dialog) {
            static_cast<TOptionsForm&>(dialog).bufferCheckBox->setChecked(false);
            return int(QDialog::Rejected);
        };
        b.run.app.main().Options1->trigger();
        QVERIFY(!OptionsForm->bufferCheckBox->isChecked());
        b.run.picture("p2.bmp", Qt::black);
        b.run.app.main().bufferDisplay->setPlainText(QStringLiteral("untouched"));
        QVERIFY(b.present(2));
        QCOMPARE(b.shown(), QColor(Qt::black));
        QCOMPARE(b.files(), files);
        QCOMPARE(b.run.app.main().bufferDisplay->toPlainText(), QStringLiteral("untouched"));
    }
};

FLICKMARROW_TEST(TestImageBuffer)
#include "test_imagebuffer.moc"
