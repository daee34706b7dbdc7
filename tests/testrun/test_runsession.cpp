// Tests of the run session without a window: a fake view over a list document.
#include "imagelist/listdocument.h"
#include "support/testmain.h"
#include "testrun/runclock.h"
#include "testrun/runsession.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// What the session asked of its window.
class FakeView : public RunView {
public:
    QList<QSize> shown;
    int presented = 0;
    int closed = 0;
    QList<int> mediaAt;
    QList<bool> enabled;
    void showPicture(const QImage& picture) override { shown << picture.size(); }
    QSize displaySize() const override { return {320, 240}; }
    bool playMedia(int count, const RunSettings&) override
    {
        mediaAt << count;
        return true;
    }
    void setControlsEnabled(bool on) override { enabled << on; }
    void present() override { ++presented; }
    void close() override { ++closed; }
};
} // namespace

class TestRunSession : public QObject {
    Q_OBJECT
private slots:
    // The session walks the document's records from its current one: each
    // picture at the view's size goes to the view and is presented, the
    // document's current record follows the run, a record whose file is
    // missing is not presented and says so, and the view closes after the
    // last record. The same with the buffer on and off.
    void walksTheDocument_data()
    {
        QTest::addColumn<bool>("buffer");
        QTest::newRow("buffer off") << false;
        QTest::newRow("buffer on") << true;
    }
    void walksTheDocument()
    {
        QFETCH(bool, buffer);
        QTemporaryDir dir;
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(dir.filePath("a.bmp")));
        QVERIFY(picture.save(dir.filePath("c.bmp")));

        ListDocument document;
        document.setAllRows({{"Image", "Label", "Filename", "Reaction time"},
                             {"1", "a", dir.filePath("a.bmp"), ""},
                             {"2", "b", dir.filePath("missing.bmp"), ""},
                             {"3", "c", dir.filePath("c.bmp"), ""},
                             {}});
        RunSession session(document, std::make_unique<SteadyRunClock>());
        FakeView view;
        session.setView(&view);
        session.setSettingsSource([buffer] {
            RunSettings settings;
            settings.useBuffer = buffer;
            settings.bufferSize = 10;
            return settings;
        });
        QSignalSpy status(&session, &RunSession::statusMessage);
        QSignalSpy listed(&session, &RunSession::bufferListed);

        session.timing().beginRun(QString());
        document.setCurrentRecord(1);
        QVERIFY(session.showCurrentImage());
        QCOMPARE(view.presented, 1);
        QCOMPARE(view.shown.value(0), QSize(320, 240));
        QCOMPARE(view.mediaAt, QList<int>{1});

        // Record 2's file is missing: not presented. Without the buffer that
        // is "Image not found!"; with it, the batch that would begin there is
        // empty, which the buffer display shows.
        session.nextImage();
        QCOMPARE(document.currentRecord(), 2);
        QCOMPARE(view.presented, 1);
        QCOMPARE(status.isEmpty(), buffer);
        if (!buffer)
            QCOMPARE(status.last().at(0).toString(), QStringLiteral("Image not found!"));
        QVERIFY(session.timing().NotShownRecords.contains(2));

        session.nextImage();
        QCOMPARE(document.currentRecord(), 3);
        QCOMPARE(view.presented, 2);
        QCOMPARE(view.shown.size(), 2);
        QCOMPARE(view.closed, 0);
        session.nextImage();
        QCOMPARE(view.closed, 1);
        QCOMPARE(document.currentRecord(), 3);
        session.endRun();
        // The buffer lists its batches on the display; buffer off lists nothing.
        QCOMPARE(listed.isEmpty(), !buffer);
        if (buffer)
            QCOMPARE(session.buffer().BufferedFiles, QStringList{dir.filePath("c.bmp")});
    }

    // Restart begins the run's order again: the document's current record
    // is the first, shown again, and the record left has no time.
    void restartGoesBackToTheFirstRecord()
    {
        QTemporaryDir dir;
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath("p.bmp")));
        ListDocument document;
        document.setAllRows({{"Image", "Label", "Filename", "Reaction time"},
                             {"1", "", dir.filePath("p.bmp"), ""},
                             {"2", "", dir.filePath("p.bmp"), ""},
                             {}});
        RunSession session(document, std::make_unique<SteadyRunClock>());
        FakeView view;
        session.setView(&view);
        session.timing().beginRun(QString());
        document.setCurrentRecord(1);
        session.showCurrentImage();
        session.nextImage();
        QCOMPARE(document.currentRecord(), 2);
        session.restartTest();
        QCOMPARE(document.currentRecord(), 1);
        QCOMPARE(view.presented, 3);
        QVERIFY(document.cell(3, 2).isEmpty());
        session.endRun();
    }
};
FLICKMARROW_TEST(TestRunSession)

#include "test_runsession.moc"
