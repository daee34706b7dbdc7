// Tests of the real media player offscreen: video reaches the panel, bad files fail.
#include "media/qtmediaplayer.h"
#include "media/testmedia.h"
#include "support/testmain.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

// The real player on the GStreamer backend, offscreen: the video's pictures
// are counted where they reach the panel's video sink.
class TestQtMediaPlayer : public QObject {
    Q_OBJECT
private:
    // Holds the files every test plays and is deleted with this object, so no test may leave it as
    // the current directory.
    QTemporaryDir dir_;
    // The directory to go back to, taken once the test files are made.
    QString oldCwd_;

    QString file(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The expectations below are meant for this backend, so a run set up for another one stops
        // here.
        QCOMPARE(qgetenv("QT_MEDIA_BACKEND"), QByteArray("gstreamer"));
        // Each writer returns an error text, empty on success. All four files are attempted before
        // the loop reports the first error.
        const QString made[] = {
            testmedia::writeWebm(file("red.webm"), 25, Qt::red),
            testmedia::writeWav(file("tone.wav"), 300),
            testmedia::writeJunk(file("junk.avi")),
            testmedia::writeBytes(file("text.wav"), "no sound in here\n"),
        };
        for (const QString& error : made)
            QVERIFY2(error.isEmpty(), qPrintable(error));
        oldCwd_ = QDir::currentPath();
    }
    void init()
    {
        if (testmedia::screenChecksOnly())
            QSKIP("on-screen checks only");
    }
    // Runs after a failed test too, so a check that returns early between the two directory
    // changes can't make later tests start in dir_.
    void cleanup() { QDir::setCurrent(oldCwd_); }

    void videoReachesThePanel()
    {
        QWidget panel;
        panel.resize(320, 240);
        panel.show();
        QtMediaPlayer player;
        player.setDisplay(&panel);
        // Both spies are connected before open(), so a signal sent during opening is counted as
        // well.
        QSignalSpy frames(&player, &MediaPlayer::frameShown);
        QSignalSpy failed(&player, &MediaPlayer::openFailed);
        // A relative name is taken from the current directory when opening.
        QDir::setCurrent(dir_.path());
        player.setFileName(QStringLiteral("red.webm"));
        player.open();
        // Leaving the directory before play() shows that the relative name was settled in open()
        // and isn't looked up again later.
        QDir::setCurrent(oldCwd_);
        player.setPosition(0);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 10, 10000);
        QVERIFY(failed.isEmpty());
        QTRY_VERIFY(player.position() > 0);
        const QImage picture = player.videoSink()->videoFrame().toImage();
        // The picture keeps the clip's own 160x120 although the panel is 320x240, so pixel (80,
        // 60) is its centre.
        QCOMPARE(picture.size(), QSize(160, 120));
        const QColor centre = picture.pixelColor(80, 60);
        // Limits instead of an exact match, since encoding and colour conversion may shift pure
        // red slightly.
        QVERIFY2(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60, qPrintable(centre.name()));

        // The video takes the whole panel and follows its size at once.
        QCOMPARE(player.displayRect(), QRect(0, 0, 320, 240));
        // The next check doesn't wait, so the player must follow the resize without help from the
        // event loop.
        panel.resize(500, 300);
        QCOMPARE(player.displayRect(), QRect(0, 0, 500, 300));
        player.setDisplayRect(QRect(0, 0, 10, 10));
        QCOMPARE(player.displayRect(), QRect(0, 0, 10, 10));
    }

    void reopeningPlaysFromTheStartAgain()
    {
        QWidget panel;
        panel.resize(160, 120);
        panel.show();
        QtMediaPlayer player;
        player.setDisplay(&panel);
        QSignalSpy frames(&player, &MediaPlayer::frameShown);
        player.setFileName(file("red.webm"));
        for (int round = 0; round < 2; ++round) {
            // Without this the first round's 20 or more pictures would satisfy the second wait at
            // once, and a failed reopening would go unnoticed.
            frames.clear();
            player.open();
            player.setPosition(0);
            player.play();
            // 25 pictures in one second: the whole clip each time.
            QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 20, 10000);
        }
        player.stop();
    }

    void soundPlaysWithoutPictures()
    {
        QWidget panel;
        QtMediaPlayer player;
        player.setDisplay(&panel);
        QSignalSpy frames(&player, &MediaPlayer::frameShown);
        QSignalSpy failed(&player, &MediaPlayer::openFailed);
        player.setFileName(file("tone.wav"));
        player.open();
        player.setPosition(0);
        player.play();
        // No sound device here: the sound plays silently all the same.
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 0, 10000);
        // Checked only once the position has moved, when a failure or a picture has had some time
        // to arrive.
        QVERIFY(failed.isEmpty());
        QVERIFY(frames.isEmpty());
    }

    void unplayableFileFailsLater_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("random bytes") << "junk.avi";
        QTest::newRow("text named .wav") << "text.wav";
        QTest::newRow("missing") << "gone.webm";
    }
    void unplayableFileFailsLater()
    {
        QFETCH(QString, name);
        QtMediaPlayer player;
        QSignalSpy failed(&player, &MediaPlayer::openFailed);
        player.setFileName(file(name));
        player.open();
        player.setPosition(0);
        player.play();
        // No event loop has run since open(), so this proves the failure isn't reported from
        // inside open(), setPosition() or play().
        QVERIFY(failed.isEmpty());
        // The wait runs the event loop, which lets the failure arrive.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        // Opening a good file afterwards works as before.
        player.setFileName(file("tone.wav"));
        player.open();
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 0, 10000);
        // Still the one failure from the bad file: the good file added none, and the bad one
        // wasn't reported twice.
        QCOMPARE(failed.count(), 1);
    }
};

FLICKMARROW_TEST(TestQtMediaPlayer)
#include "test_qtmediaplayer.moc"
