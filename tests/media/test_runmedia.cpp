// Tests of media files during a run: when they play, video over the picture, failures.
#include "media/fakemediaplayer.h"
#include "media/qtmediaplayer.h"
#include "media/runmedia.h"
#include "media/testmedia.h"
#include "presentation/presenter.h"
#include "settings/optionsform.h"
#include "support/testmain.h"
#include "presentation/pictureview.h"
#include "testrun/reactiontime.h"
#include "testrun/runahead.h"
#include "testrun/runclock.h"
#include "testrun/runfixture.h"
#include "testrun/runorder.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWindow>

namespace {
const QString kPlaying = QStringLiteral("Playing media file...");
const QString kOpenError = QStringLiteral("Error opening image!");
const QString kCompleted = QStringLiteral("Running test completed.");

// Notes each visit: record number, shown or not, how it ended, and whether
// its media file failed.
class VisitLines : public runevents::Listener {
public:
    void runStarted(const QDateTime&, const QString&) override {}
    void visitEnded(const runevents::Visit& v) override
    {
        const char* how[] = {"press", "end", "close", "restart", "none"};
        lines << QStringLiteral("%1 %2 %3%4").arg(v.record, v.shown ? "shown" : "not-shown", QLatin1String(how[int(v.response)]), v.mediaFailed ? " media-failed" : "");
    }
    void runEnded() override {}
    QStringList lines;
};

// Reports each presentation at once, on the run's clock, and notes the
// picture the area holds at each request and each picture prepared ahead.
class PreparedPresenter : public presentation::Presenter {
public:
    explicit PreparedPresenter(RunClock& clock) : clock_(clock) {}
    presentation::Method method() const override { return presentation::Method::Present; }
    void present(quint64 id) override
    {
        presentedKeys << RunForm->Image1->picture().cacheKey();
        presentation::Onset onset;
        onset.method = presentation::Method::Present;
        onset.monoUs = clock_.monotonicMs() * 1000;
        emit presented(id, onset);
    }
    void prepare(const QImage& picture) override { prepared << picture.cacheKey(); }
    QList<qint64> presentedKeys;
    QList<qint64> prepared;

private:
    RunClock& clock_;
};

// A run with a fake media player and media files that exist but are never
// decoded.
struct MediaRun {
    MediaRun()
    {
        auto fake = std::make_unique<FakeMediaPlayer>();
        player = fake.get();
        run.form().media().setPlayer(std::move(fake));
        // Out of the way until a test sets it going.
        run.form().media().setWatchdogInterval(3600 * 1000);
        OptionsForm->bufferCheckBox->setChecked(false);
        run.app.writeFile("clip.webm", "not decoded");
        run.app.writeFile("tone.wav", "not decoded");
        run.app.writeFile("other.wav", "not decoded");
    }
    // The options dialog's media controls, as a user leaves them.
    void media(int n, const QString& file, bool on = true) const
    {
        OptionsForm->mediaCheckBox->setChecked(on);
        OptionsForm->mediaInterval->setValue(n);
        OptionsForm->mediaFile->setText(file.isEmpty() ? file : run.app.path(file));
    }
    // Records 1..n, each with its own picture.
    void records(int n) const
    {
        QStringList files;
        for (int i = 1; i <= n; ++i)
            files << run.picture(QStringLiteral("p%1.bmp").arg(i), QColor::fromHsv(i * 30 % 360, 200, 200));
        run.records(files);
    }
    bool controlsEnabled() const
    {
        const TRunForm& f = run.form();
        return f.Image1->isEnabled() && f.Navigation1->isEnabled() && f.Display1->isEnabled()
               && f.Fullscreen1->isEnabled() && f.Fullscreen2->isEnabled();
    }
    bool controlsDisabled() const
    {
        const TRunForm& f = run.form();
        return !f.Image1->isEnabled() && !f.Navigation1->isEnabled() && !f.Display1->isEnabled()
               && !f.Fullscreen1->isEnabled() && !f.Fullscreen2->isEnabled();
    }
    void pressPanel() const
    {
        run.pressOn(run.form().MediaPanel);
    }
    int count(const QString& call) const { return int(player->calls.count(call)); }

    RunFixture run;
    FakeMediaPlayer* player = nullptr;
};
} // namespace

// Media in test runs, through the real windows with a fake player and clock.
class TestRunMedia : public QObject {
    Q_OBJECT
private slots:
    // A skip in init() rather than initTestCase(): the latter would leave the
    // test classes after this one in the binary unrun.
    void init()
    {
        if (testmedia::screenChecksOnly())
            QSKIP("on-screen checks only");
    }

    // Which grid rows start the media file: row r mod n, counted from the
    // top of the grid whatever row the run started at.
    void dueRows_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QList<int>>("played");
        QTest::newRow("n=10 from row 5") << 12 << 5 << 10 << false << QList<int>{10};
        QTest::newRow("n=3 from row 1") << 7 << 1 << 3 << false << QList<int>{3, 6};
        QTest::newRow("restart with n=1") << 4 << 3 << 1 << true << QList<int>{3, 4, 1, 2, 3, 4};
        QTest::newRow("restart with n=2") << 4 << 2 << 2 << true << QList<int>{2, 2, 4};
    }
    void dueRows()
    {
        QFETCH(int, records);
        QFETCH(int, start);
        QFETCH(int, n);
        QFETCH(bool, restart);
        QFETCH(QList<int>, played);
        MediaRun m;
        m.records(records);
        m.media(n, "tone.wav");
        QList<int> rows;
        m.player->onOpen = [&] { rows << m.run.grid().selection().top; };
        m.run.grid().selectRow(start);
        m.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            if (restart) {
                m.run.press();
                QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
            }
            while (f.isVisible())
                m.run.press();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
        QCOMPARE(rows, played);
        QCOMPARE(m.count("play"), played.size());
        // The name is given to the player once; every play starts at 0.
        QCOMPARE(m.count("setFileName " + m.run.app.path("tone.wav")), 1);
        QCOMPARE(m.count("setPosition 0"), played.size());
    }

    // In random order the interval counts the pictures presented, not the
    // rows: the media file starts at the n-th, 2n-th... position, and after
    // Restart the count begins again at the first position.
    void dueByPositionInRandomOrder()
    {
        qputenv(runorder::kSeedVariable, "3");
        const auto unset = qScopeGuard([] { qunsetenv(runorder::kSeedVariable); });
        MediaRun m;
        m.records(7);
        m.media(3, "tone.wav");
        m.run.app.main().RandomOrder1->setChecked(true);
        QList<int> presented;
        QList<int> played;
        m.player->onOpen = [&] { played << m.run.grid().selection().top; };
        m.run.grid().selectRow(2);
        m.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            for (int k = 0; k < 4; ++k) {
                presented << m.run.grid().selection().top;
                m.run.press();
            }
            QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
            while (f.isVisible() && presented.size() < 20) {
                presented << m.run.grid().selection().top;
                m.run.press();
            }
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
        QCOMPARE(presented.size(), 4 + 6);
        QCOMPARE(presented.mid(0, 4), presented.mid(4, 4));
        // Positions 3 of the first pass, 3 and 6 of the second: not the rows
        // the table's count would pick (3 and 6).
        QCOMPARE(played, (QList<int>{presented[2], presented[6], presented[9]}));
        QVERIFY((QList<int>{presented[6], presented[9]}) != (QList<int>{3, 6}));
    }

    // A run reads the options dialog's controls, never the stored options:
    // options from the configuration file count once the dialog has been
    // shown, and a cancelled dialog leaves the user's choice for the run.
    void optionsAreReadFromTheDialog()
    {
        MediaRun m;
        m.records(2);
        m.run.app.main().options.PlayMedia = true;
        m.run.app.main().options.MediaInterval = 1;
        m.run.app.main().options.MediaFile = m.run.app.path("tone.wav");
        m.run.app.main().options.UseBuffer = false;
        const auto runOnce = [&] {
            m.run.grid().selectRow(1);
            m.run.onRun([&](TRunForm& f) {
                QTRY_VERIFY(!f.clockAwaitsPaint());
                while (f.isVisible())
                    m.run.press();
            });
            m.run.app.main().RunTest();
        };
        runOnce();
        QVERIFY(m.player->calls.isEmpty());

        m.run.app.dialogs.dialogScripts << [](QDialog&) { return int(QDialog::Accepted); };
        QVERIFY(m.run.app.main().EditOptions());
        runOnce();
        QCOMPARE(m.count("open " + m.run.app.path("tone.wav")), 2);

        m.run.app.dialogs.dialogScripts << [&](QDialog&) {
            OptionsForm->mediaFile->setText(m.run.app.path("other.wav"));
            return int(QDialog::Rejected);
        };
        QVERIFY(!m.run.app.main().EditOptions());
        m.player->calls.clear();
        runOnce();
        QCOMPARE(m.count("open " + m.run.app.path("other.wav")), 2);
        QCOMPARE(m.run.app.main().options.MediaFile, m.run.app.path("tone.wav"));
    }

    void noMedia_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("named");
        QTest::newRow("media off") << false << 1 << "tone.wav" << false;
        QTest::newRow("row not due") << true << 2 << "tone.wav" << false;
        QTest::newRow("no file chosen") << true << 1 << "" << false;
    }
    void noMedia()
    {
        QFETCH(bool, on);
        QFETCH(int, n);
        QFETCH(QString, file);
        QFETCH(bool, named);
        MediaRun m;
        m.records(1);
        m.media(n, file, on);
        m.run.app.main().setStatus(QStringLiteral("before"));
        m.run.grid().selectRow(1);
        QVERIFY(m.run.app.main().ShowCurrentImage());
        QCOMPARE(m.run.app.main().statusText(), QStringLiteral("before"));
        QVERIFY(m.run.form().MediaPanel->isHidden());
        QVERIFY(m.controlsEnabled());
        // The picture is presented once the window is on screen.
        QVERIFY(m.run.form().clockAwaitsPaint());
        const QStringList expected = named ? QStringList{"setFileName " + m.run.app.path(file)} : QStringList{};
        QCOMPARE(m.player->calls, expected);
    }

    // A sound plays on while the subject responds: the time counts from the
    // picture, and neither the next picture nor the end of the run stops it.
    void soundDuringRun()
    {
        MediaRun m;
        m.records(3);
        m.media(2, "tone.wav");
        m.run.clock->set({QTime(11, 0)});
        m.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            m.run.clock->set({QTime(11, 0, 1), QTime(11, 0, 1, 100)});
            m.run.press();
            const QString tone = m.run.app.path("tone.wav");
            QCOMPARE(m.player->calls, (QStringList{"setFileName " + tone, "open " + tone, "setPosition 0", "play"}));
            QCOMPARE(m.run.app.main().statusText(), kPlaying);
            QVERIFY(f.MediaPanel->isHidden());
            QVERIFY(m.controlsEnabled());
            QCOMPARE(*f.StartTime, at(11, 0, 1, 100));
            m.run.clock->set({QTime(11, 0, 2, 350), QTime(11, 0, 2, 400)});
            m.run.press();
            QCOMPARE(m.run.grid().cell(3, 2), QStringLiteral("1.250"));
            m.run.clock->set({QTime(11, 0, 3)});
            m.run.press();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
        QCOMPARE(m.count("stop"), 0);
        QCOMPARE(m.run.app.main().statusText(), kCompleted);
    }

    // A video covers the picture and shuts the menus and their keys until the
    // subject clicks it away; the time counts from that click.
    void videoDuringRun()
    {
        MediaRun m;
        m.records(4);
        m.media(2, "clip.webm");
        m.run.clock->set({QTime(11, 0)});
        m.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
            QVERIFY(f.isFullscreenMode());
            m.run.press();
            QVERIFY(!f.MediaPanel->isHidden());
            QTRY_COMPARE(m.count("play"), 1);
            QCOMPARE(m.run.app.main().statusText(), kPlaying);
            QVERIFY(m.controlsDisabled());
            QCOMPARE(f.MediaPanel->geometry(), f.Image1->geometry());

            // Nothing but a click on the video leads on.
            QTest::keyClick(&f, Qt::Key_Escape);
            QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
            QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
            QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
            m.run.press();
            QVERIFY(f.isVisible());
            QVERIFY(f.isFullscreenMode());
            QVERIFY(f.Fullscreen1->isChecked() && f.Fullscreen2->isChecked());
            QCOMPARE(m.run.grid().selection().top, 2);

            m.run.clock->set({QTime(11, 0, 30)});
            m.pressPanel();
            QCOMPARE(m.count("stop"), 1);
            QVERIFY(f.MediaPanel->isHidden());
            QVERIFY(m.controlsEnabled());
            QCOMPARE(*f.StartTime, at(11, 0, 30, 0));
            QCOMPARE(m.run.grid().cell(3, 2), QString());

            m.run.clock->set({QTime(11, 0, 31, 500)});
            m.run.press();
            QCOMPARE(m.run.grid().cell(3, 2), QStringLiteral("1.500"));
            m.run.press();
            // Row 4: the same file, opened and played again.
            QVERIFY(!f.MediaPanel->isHidden());
            QTRY_COMPARE(m.count("play"), 2);
            m.run.clock->set({QTime(11, 1)});
            m.pressPanel();
            m.run.clock->set({QTime(11, 1, 2)});
            m.run.press();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
        QCOMPARE(m.run.grid().cell(3, 4), QStringLiteral("2"));
        QCOMPARE(m.count("open " + m.run.app.path("clip.webm")), 2);
        QCOMPARE(m.count("setFileName " + m.run.app.path("clip.webm")), 1);
    }

    // Where keys are the responses, a key never leads past a video: only
    // the click on it does, and then a key answers the picture behind it.
    void keysBehindAVideo()
    {
        MediaRun m;
        m.records(3);
        m.media(2, "clip.webm");
        RunProtocol keys;
        keys.responses = protocol::Keys;
        m.run.form().session().setSettingsSource([keys] {
            RunSettings settings = OptionsForm->runSettings();
            settings.protocol = keys;
            return settings;
        });
        m.run.clock->set({QTime(11, 0)});
        m.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QTest::keyClick(&f, Qt::Key_F);
            QVERIFY(!f.MediaPanel->isHidden());
            QTest::keyClick(&f, Qt::Key_F);
            QVERIFY(!f.MediaPanel->isHidden());
            QCOMPARE(m.run.grid().selection().top, 2);
            m.run.clock->set({QTime(11, 0, 30)});
            m.pressPanel();
            QVERIFY(f.MediaPanel->isHidden());
            m.run.clock->set({QTime(11, 0, 31, 500)});
            QTest::keyClick(&f, Qt::Key_J);
            QCOMPARE(m.run.grid().selection().top, 3);
            QCOMPARE(m.run.grid().cell(3, 2), QStringLiteral("1.500"));
            QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
    }

    // Closing the window in front of a video stops it; the picture behind
    // it was never seen, so its record gets no time.
    void closingDuringVideo()
    {
        MediaRun m;
        m.records(2);
        m.media(1, "clip.webm");
        m.run.clock->set({QTime(11, 0)});
        m.run.onRun([&](TRunForm& f) {
            QVERIFY(!f.MediaPanel->isHidden());
            m.run.clock->set({QTime(11, 0, 40)});
            f.close();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
        QCOMPARE(m.count("stop"), 1);
        QVERIFY(m.run.form().MediaPanel->isHidden());
        QVERIFY(m.controlsEnabled());
        QCOMPARE(m.run.grid().cell(3, 1), QString());
        QCOMPARE(m.run.app.main().statusText(), kCompleted + " 1 picture not shown: record 1.");
    }

    // The player finds out after the record was presented that it cannot
    // play the file: the subject is never left in front of an empty panel.
    void fileFailsAfterPresenting_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("restartsClock");
        QTest::newRow("video") << "clip.webm" << true;
        QTest::newRow("sound") << "tone.wav" << false;
    }
    void fileFailsAfterPresenting()
    {
        QFETCH(QString, file);
        QFETCH(bool, restartsClock);
        MediaRun m;
        m.records(2);
        m.media(1, file);
        m.run.clock->set({QTime(11, 0)});
        m.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint() || !f.MediaPanel->isHidden());
            QTRY_COMPARE(m.count("play"), 1);
            m.run.clock->set({QTime(11, 0, 4)});
            m.player->failOpen();
            QCOMPARE(m.run.app.main().statusText(), kOpenError);
            QVERIFY(f.MediaPanel->isHidden());
            QVERIFY(m.controlsEnabled());
            QCOMPARE(*f.StartTime, restartsClock ? at(11, 0, 4, 0) : at(11, 0, 0, 0));
            // The run goes on.
            m.run.clock->set({QTime(11, 0, 5), QTime(11, 0, 6)});
            m.run.press();
            QCOMPARE(m.run.grid().selection().top, 2);
            m.run.clock->set({QTime(11, 0, 7)});
            if (!f.MediaPanel->isHidden())
                m.pressPanel();
            m.run.press();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
        QCOMPARE(m.run.grid().cell(3, 1), restartsClock ? QStringLiteral("1") : QStringLiteral("5"));
        QCOMPARE(m.run.app.main().statusText(), kCompleted);
    }

    // A media file that cannot be played from the start (the player refuses
    // it at once, or the file named is not there or is no file): the
    // record's picture is on screen, so it is shown and timed like any other,
    // the log says so, and the status line says after the run where the
    // media file failed.
    void fileRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("opened");
        QTest::newRow("refused by the player") << "clip.webm" << true << 1;
        QTest::newRow("file missing") << "gone.webm" << false << 0;
        QTest::newRow("a folder") << "folder.wav" << false << 0;
    }
    void fileRefusedAtOnce()
    {
        QFETCH(QString, file);
        QFETCH(bool, refused);
        QFETCH(int, opened);
        MediaRun m;
        QVERIFY(QDir().mkpath(m.run.app.path("folder.wav")));
        m.records(3);
        m.run.grid().setCell(0, 2, QStringLiteral("20"));
        m.media(2, file);
        m.player->failInOpen = refused;
        VisitLines visits;
        m.run.form().setRunListener(&visits);
        m.run.clock->set({QTime(11, 0)});
        m.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            m.run.clock->set({QTime(11, 0, 1), QTime(11, 0, 1, 200)});
            m.run.press();
            QCOMPARE(m.run.app.main().statusText(), kOpenError);
            QVERIFY(f.MediaPanel->isHidden());
            QVERIFY(m.controlsEnabled());
            QVERIFY(f.pictureOnScreen());
            QCOMPARE(*f.StartTime, at(11, 0, 1, 200));
            m.run.clock->set({QTime(11, 0, 2)});
            m.run.press();
            QCOMPARE(m.run.grid().cell(3, 2), QStringLiteral("0.800"));
            f.End2->trigger();
        });
        m.run.app.main().RunTest();
        m.run.form().setRunListener(nullptr);
        QVERIFY(!m.run.leftOpen);
        QCOMPARE(m.count("play"), 0);
        QCOMPARE(m.count("open " + m.run.app.path(file)), opened);
        QCOMPARE(visits.lines, (QStringList{"1 shown press", "20 shown press media-failed", "3 shown end"}));
        QCOMPARE(m.run.app.main().statusText(), kCompleted + " Media file could not be played at record 20.");
    }

    // A press reaches the video panel as the window system routes it: made
    // on record 1's picture but still queued while record 2 sets up its
    // video, it is delivered to what is under the pointer then, the video.
    // Made before the video appeared (a bounce), it leaves the video
    // playing; made after, it stops it.
    void queuedPressOnTheVideo_data()
    {
        QTest::addColumn<int>("madeMs"); // after 11:00:01, when record 1's press is handled
        QTest::addColumn<bool>("stops");
        QTest::newRow("a bounce before the video appeared") << 30 << false;
        QTest::newRow("a press after the video appeared") << 150 << true;
    }
    void queuedPressOnTheVideo()
    {
        QFETCH(int, madeMs);
        QFETCH(bool, stops);
        MediaRun m;
        m.records(3);
        m.media(2, "clip.webm");
        // Stamps within the window system's 31 bits.
        m.run.clock->monoBase = qint64(1) << 30;
        m.run.clock->set({QTime(11, 0)});
        m.run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QWindow* window = f.windowHandle();
            const QPointF point = f.Image1->mapTo(&f, f.Image1->rect().center());
            const QPointF global = window->mapToGlobal(point);
            const int stamp = int(m.run.clock->stampAt(QTime(11, 0, 1).addMSecs(madeMs)));
            // Queued now, delivered once control returns to the event loop.
            QMetaObject::invokeMethod(
                window, [=] {
                    qt_handleMouseEvent(window, point, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                                        Qt::NoModifier, stamp);
                    qt_handleMouseEvent(window, point, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                                        Qt::NoModifier, stamp + 1);
                },
                Qt::QueuedConnection);
            // Record 1's press is handled at 11:00:01; the video appears at
            // 11:00:01.100.
            m.run.clock->set({QTime(11, 0, 1), QTime(11, 0, 1, 100)});
            m.run.press();
            QVERIFY(!f.MediaPanel->isHidden());
            m.run.clock->set({QTime(11, 0, 1, 300)});
            QCoreApplication::processEvents();
            QCOMPARE(f.MediaPanel->isHidden(), stops);
            QCOMPARE(m.count("stop"), stops ? 1 : 0);
            QCOMPARE(m.run.grid().selection().top, 2);
            f.close();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
    }

    // A video that shows no picture: first a nudge (pause, play), then the
    // panel stays for a file that plays without pictures, and a file that
    // never got going counts as not opened.
    void watchdog_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("fails");
        QTest::newRow("pictures come") << true << qint64(0) << false;
        QTest::newRow("plays without pictures") << false << qint64(400) << false;
        QTest::newRow("never gets going") << false << qint64(0) << true;
    }
    void watchdog()
    {
        QFETCH(bool, picture);
        QFETCH(qint64, position);
        QFETCH(bool, fails);
        MediaRun m;
        m.records(1);
        m.media(1, "clip.webm");
        m.run.clock->set({QTime(11, 0)});
        m.run.onRun([&](TRunForm& f) {
            QTRY_COMPARE(m.count("play"), 1);
            QVERIFY(f.media().watching());
            m.player->pos = position;
            if (picture)
                m.player->showFrame();
            m.run.clock->set({QTime(11, 0, 3)});
            f.media().setWatchdogInterval(20);
            QTRY_VERIFY(!f.media().watching());
            QCOMPARE(f.MediaPanel->isHidden(), fails);
            QCOMPARE(m.run.app.main().statusText(), fails ? kOpenError : kPlaying);
            // The clock runs from the picture's onset once the video is gone;
            // behind the video it has not started.
            if (fails)
                QCOMPARE(*f.StartTime, at(11, 0, 3, 0));
            else
                QVERIFY(!f.StartTime);
            QCOMPARE(m.count("pause"), picture ? 0 : 1);
            QCOMPARE(m.count("play"), picture ? 1 : 2);
            f.close();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
    }

    // The timer puts a video that does not fill its panel back in place.
    void timerFitsTheVideo()
    {
        MediaRun m;
        m.records(1);
        m.media(1, "clip.webm");
        m.run.onRun([&](TRunForm& f) {
            const QRect whole(QPoint(0, 0), f.MediaPanel->size());
            f.Timer1Timer();
            QCOMPARE(m.player->rect, whole);
            m.player->calls.clear();
            f.Timer1Timer();
            QVERIFY(m.player->calls.isEmpty());
            m.player->rect = QRect(5, 5, 20, 20);
            f.Timer1Timer();
            QCOMPARE(m.player->rect, whole);
            m.pressPanel();
            m.player->rect = QRect(5, 5, 20, 20);
            f.Timer1Timer();
            QCOMPARE(m.player->rect, QRect(5, 5, 20, 20));
            f.close();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
    }

    // While a video covers the picture, the picture it covers is the one
    // prepared ahead (it comes on screen at the click); the next record's
    // picture is prepared only once that picture's onset is in.
    void pictureBehindTheVideoPreparedAhead()
    {
        MediaRun m;
        m.records(3);
        m.media(2, "clip.webm");
        auto owned = std::make_unique<PreparedPresenter>(m.run.form().clock());
        PreparedPresenter* presenter = owned.get();
        m.run.form().setPresenter(std::move(owned));
        m.run.onRun([&](TRunForm& f) {
            QTRY_COMPARE(presenter->presentedKeys.size(), 1);
            QTRY_VERIFY(!f.ahead().nextPicture().isNull());
            m.run.press();
            QVERIFY(!f.MediaPanel->isHidden());
            const qint64 behind = f.Image1->picture().cacheKey();
            // Record 3's picture is ready, and still the covered one is
            // what the presenter holds.
            QTRY_VERIFY(!f.ahead().nextPicture().isNull());
            QTRY_VERIFY(!presenter->prepared.isEmpty() && presenter->prepared.last() == behind);
            QCoreApplication::processEvents();
            QCOMPARE(presenter->prepared.last(), behind);
            m.pressPanel();
            QCOMPARE(presenter->presentedKeys.size(), 2);
            QCOMPARE(presenter->presentedKeys.last(), behind);
            QTRY_COMPARE(presenter->prepared.last(), f.ahead().nextPicture().cacheKey());
            f.close();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
    }
};

FLICKMARROW_TEST(TestRunMedia)

namespace {
// A run with the real player over media files made for the test.
struct RealMediaRun {
    // The options dialog's media controls: `file` at every record.
    explicit RealMediaRun(const QString& file)
    {
        OptionsForm->bufferCheckBox->setChecked(false);
        for (const QString& error : {testmedia::writeWebm(run.app.path("red.webm"), 50, Qt::red),
                                     testmedia::writeJunk(run.app.path("junk.avi")),
                                     testmedia::writeHeaderOnlyWebm(run.app.path("empty.webm"))})
            made &= error.isEmpty();
        run.records({run.picture("a.bmp", Qt::blue), run.picture("b.bmp", Qt::green)});
        OptionsForm->mediaCheckBox->setChecked(true);
        OptionsForm->mediaInterval->setValue(1);
        OptionsForm->mediaFile->setText(run.app.path(file));
    }
    QtMediaPlayer& player() const { return static_cast<QtMediaPlayer&>(*run.form().MediaPlayer1); }
    QColor lastFrameCentre() const
    {
        const QImage frame = player().videoSink()->videoFrame().toImage();
        return frame.pixelColor(frame.rect().center());
    }

    RunFixture run;
    bool made = true;
};

bool isRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
} // namespace

// The real player in real runs, offscreen: pictures are counted where they
// reach the panel's video sink.
class TestRunMediaPlayback : public QObject {
    Q_OBJECT
private slots:
    // A skip in init() rather than initTestCase(): the latter would leave the
    // test classes after this one in the binary unrun.
    void init()
    {
        if (testmedia::screenChecksOnly())
            QSKIP("on-screen checks only");
    }

    void videoCoversThePictureUntilClicked()
    {
        RealMediaRun m("red.webm");
        QVERIFY(m.made);
        m.run.onRun([&](TRunForm& f) {
            QSignalSpy frames(f.MediaPlayer1, &MediaPlayer::frameShown);
            QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 5, 10000);
            QVERIFY(!f.MediaPanel->isHidden());
            QVERIFY(isRed(m.lastFrameCentre()));
            QCOMPARE(m.player().displayRect(), f.MediaPanel->rect());
            QCOMPARE(m.run.app.main().statusText(), kPlaying);
            m.run.pressOn(f.MediaPanel);
            QVERIFY(f.MediaPanel->isHidden());
            QVERIFY(f.Image1->isEnabled());
            QCOMPARE(m.run.shownColor(), QColor(Qt::blue));
            // The video stopped: no more pictures come.
            QTRY_VERIFY(m.player().backend()->playbackState() == QMediaPlayer::StoppedState);
            m.run.press();
            QVERIFY(!f.MediaPanel->isHidden());
            QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 10, 10000);
            f.close();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
        QVERIFY(m.run.form().MediaPanel->isHidden());
        QCOMPARE(m.player().backend()->playbackState(), QMediaPlayer::StoppedState);
    }

    // Files the player cannot play are found out after the picture was
    // presented; the subject gets the picture and the run goes on.
    void unplayableVideo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("random bytes") << "junk.avi";
        QTest::newRow("headers without frames") << "empty.webm";
    }
    void unplayableVideo()
    {
        QFETCH(QString, file);
        RealMediaRun m(file);
        QVERIFY(m.made);
        m.run.onRun([&](TRunForm& f) {
            QTRY_COMPARE_WITH_TIMEOUT(m.run.app.main().statusText(), kOpenError, 10000);
            QVERIFY(f.MediaPanel->isHidden());
            QVERIFY(f.Image1->isEnabled() && f.Navigation1->isEnabled());
            QCOMPARE(m.run.shownColor(), QColor(Qt::blue));
            m.run.press();
            QCOMPARE(m.run.grid().selection().top, 2);
            f.close();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
        QVERIFY(!m.run.grid().cell(3, 1).isEmpty());
    }
};

FLICKMARROW_TEST(TestRunMediaPlayback)

// On a real X server (the test_media_screen run under Xvfb): the video's
// pictures reach the screen, and a click on them reaches the panel.
class TestMediaOnScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
    }

    void videoOnScreenAndClickedAway()
    {
        RealMediaRun m("red.webm");
        QVERIFY(m.made);
        m.run.onRun([&](TRunForm& f) {
            QSignalSpy frames(f.MediaPlayer1, &MediaPlayer::frameShown);
            QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 5, 10000);
            const QPoint centre = f.MediaPanel->mapToGlobal(f.MediaPanel->rect().center());
            QTRY_VERIFY(isRed(f.screen()->grabWindow(0).toImage().pixelColor(centre - f.screen()->geometry().topLeft())));
            // A real click, through the window system, lands on the panel.
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                       {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                                        QStringLiteral("click"), QStringLiteral("1")}),
                     0);
            QTRY_VERIFY(f.MediaPanel->isHidden());
            QTRY_VERIFY(!isRed(f.screen()->grabWindow(0).toImage().pixelColor(centre - f.screen()->geometry().topLeft())));
            f.close();
        });
        m.run.app.main().RunTest();
        QVERIFY(!m.run.leftOpen);
    }
};

FLICKMARROW_TEST(TestMediaOnScreen)
#include "test_runmedia.moc"
