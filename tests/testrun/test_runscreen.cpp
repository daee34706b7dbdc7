// The run's window on the subject's screen, on an X server split into two
// monitors (tests/support/monitors.sh); the main window stays on its own.
#include "pictures/pictureloader.h"
#include "presentation/pictureview.h"
#include "presentation/presenter.h"
#include "presentation/presenters.h"
#include "runfixture.h"
#include "settings/optionsform.h"
#include "support/testmain.h"
#include "testrun/runclock.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace {

// What the run's window was at its first onset.
struct Seen {
    QScreen* screen = nullptr;
    QRect frame;
    QRect geometry;
    bool fitted = false;
    bool timed = false;
    QString status;
};

// The program's windows, the main window shown, on a real clock; each run's
// protocol names the screen `screenName`.
class ScreenRun {
public:
    ScreenRun()
    {
        run.form().setClock(std::make_unique<SteadyRunClock>());
        run.clock = nullptr;
        run.records({run.picture("a.bmp", Qt::red, {640, 480}), run.picture("b.bmp", Qt::blue, {640, 480})});
        run.form().session().setSettingsSource([this] {
            RunSettings settings = OptionsForm->runSettings();
            settings.protocol.screen = screenName;
            return settings;
        });
        TMainForm& main = run.app.main();
        main.show();
        if (!QTest::qWaitForWindowExposed(&main))
            qWarning("the main window did not show");
        // Its place is known once a window manager has framed it.
        if (presentation::windowManagerRunning() == true
            && !QTest::qWaitFor([&] { return main.frameGeometry() != main.geometry(); }))
            qWarning("the main window got no frame");
        mainScreen = main.screen();
        for (QScreen* s : QGuiApplication::screens())
            if (s != mainScreen)
                other = s;
    }

    // A run from record 1 on the screen called `name`, ended at its first
    // onset; `loaded` is the size of the first picture as it was loaded.
    Seen runOn(const QString& name, QSize* loaded = nullptr)
    {
        screenName = name;
        run.grid().setSelection({1, 1, 1, 1});
        Seen seen;
        run.onRun(
            [&](TRunForm& f) {
                QTRY_VERIFY_WITH_TIMEOUT(f.StartTime.has_value(), 10000);
                seen.screen = f.screen();
                seen.frame = f.frameGeometry();
                seen.geometry = f.geometry();
                // Refitted to the area it opened with, not scaled on the way.
                seen.fitted = f.Image1->picture().size() == f.Image1->pictureRect().size();
                seen.timed = f.presenter().method() == presentation::Method::Present;
                seen.status = run.app.main().statusText();
                f.End2->trigger();
            },
            [&](TRunForm& f) {
                if (loaded)
                    *loaded = f.Image1->picture().size();
            });
        run.app.main().RunTest();
        return seen;
    }

    // The window as the run's screen asked it: on that screen, and where a
    // window manager runs, maximised on it or covering it.
    static QString placedOn(const Seen& seen, const QScreen* screen, bool fullScreen)
    {
        if (seen.screen != screen)
            return QStringLiteral("on %1, not %2").arg(seen.screen ? seen.screen->name() : QString(), screen->name());
        if (!screen->geometry().contains(seen.frame))
            return QStringLiteral("frame %1,%2 %3x%4 not inside the screen")
                .arg(seen.frame.x())
                .arg(seen.frame.y())
                .arg(seen.frame.width())
                .arg(seen.frame.height());
        if (presentation::windowManagerRunning() == true) {
            const QRect asked = fullScreen ? screen->geometry() : screen->availableGeometry();
            const QRect got = fullScreen ? seen.geometry : seen.frame;
            if (got != asked)
                return QStringLiteral("%1,%2 %3x%4, not the screen's %5x%6")
                    .arg(got.x())
                    .arg(got.y())
                    .arg(got.width())
                    .arg(got.height())
                    .arg(asked.width())
                    .arg(asked.height());
        }
        if (!seen.fitted)
            return QStringLiteral("the first picture was not fitted to the area at its onset");
        if (!seen.timed)
            return QStringLiteral("not presented through X11 Present");
        return {};
    }

    RunFixture run;
    QString screenName;
    QScreen* mainScreen = nullptr;
    QScreen* other = nullptr;
};

} // namespace

class TestRunScreenOnX11 : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (QGuiApplication::platformName() != u"xcb" || QGuiApplication::screens().size() < 2)
            QSKIP("needs an X server with two monitors (tests/support/monitors.sh)");
    }

    // A run on the main window's screen, then one on the screen the
    // protocol names: the window opens there, windowed (maximised) or full
    // screen, its first picture loaded at that screen's size and presented
    // through X11 Present; the main window stays where it is.
    void opensOnTheNamedScreen_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("windowed") << false;
        QTest::newRow("full screen") << true;
    }
    void opensOnTheNamedScreen()
    {
        QFETCH(bool, fullScreen);
        ScreenRun s;
        TMainForm& main = s.run.app.main();
        const QRect mainFrame = main.frameGeometry();
        if (fullScreen)
            s.run.form().ToggleFullscreen();
        const Seen first = s.runOn(QString());
        QVERIFY(!s.run.leftOpen);
        QString wrong = ScreenRun::placedOn(first, s.mainScreen, fullScreen);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        QSize loaded;
        const Seen seen = s.runOn(s.other->name(), &loaded);
        QVERIFY(!s.run.leftOpen);
        wrong = ScreenRun::placedOn(seen, s.other, fullScreen);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Loaded at the size that screen gives, not the area's on the other.
        const QSize display = fullScreen ? s.other->geometry().size() : s.other->availableGeometry().size();
        QCOMPARE(loaded, fitRect({640, 480}, display).size());
        QCOMPARE(seen.status, QStringLiteral("Running test completed."));
        QCOMPARE(main.screen(), s.mainScreen);
        QCOMPARE(main.frameGeometry(), mainFrame);
    }

    // A name no attached screen has: the run goes on on the main window's
    // screen (back from the other, where the last run was), and the status
    // line says so, during the run and before the run's own sentence.
    void notAttachedRunsOnTheMainWindowsScreen()
    {
        ScreenRun s;
        const QRect mainFrame = s.run.app.main().frameGeometry();
        QString wrong = ScreenRun::placedOn(s.runOn(s.other->name()), s.other, false);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const Seen seen = s.runOn(QStringLiteral("HDMI-2"));
        QVERIFY(!s.run.leftOpen);
        wrong = ScreenRun::placedOn(seen, s.mainScreen, false);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const QString message = QStringLiteral("Screen \"HDMI-2\" is not attached; the run is shown on the main window's screen.");
        QCOMPARE(seen.status, message);
        QCOMPARE(s.run.app.main().statusText(), message + QStringLiteral(" Running test completed."));
        QCOMPARE(s.run.app.main().frameGeometry(), mainFrame);
    }
};
FLICKMARROW_TEST(TestRunScreenOnX11)

#include "test_runscreen.moc"
