// Tests of the presentation window alone: layout, menus, picture fit, full screen.
#include "runfixture.h"
#include "support/testmain.h"
#include "testrun/builtinpicture.h"
#include "presentation/pictureview.h"

#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

// The presentation window on its own: layout, menus, picture display, modes.
class TestRunForm : public QObject {
    Q_OBJECT
private slots:
    void windowAsCreated()
    {
        RunFixture run;
        TRunForm& f = run.form();
        QCOMPARE(f.windowTitle(), QStringLiteral("Run Test"));
        QCOMPARE(f.minimumSize(), QSize(640, 480));
        QVERIFY(f.windowState() & Qt::WindowMaximized);
        QVERIFY(!f.isVisible());
        // isHidden() is asked here because isVisible() is false for any child of a window not yet
        // shown; only isHidden() tells that the panel itself is hidden.
        QVERIFY(f.MediaPanel->isHidden());
        QCOMPARE(f.Image1->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(f.MediaPanel->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(f.NormalCursor.shape(), Qt::PointingHandCursor);
        QCOMPARE(f.BlankCursor.shape(), Qt::BlankCursor);
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(f.Timer1->interval(), 1000);
        QVERIFY(!f.StartTime);
        QVERIFY(!f.TimeSaved);

        QStringList bar;
        for (QAction* a : f.RunMainMenu->actions())
            bar << a->text();
        QCOMPARE(bar, (QStringList{"Navigation", "Display"}));
        // Gives each item as caption, blank, shortcut, and a separator as "-". An item without a
        // shortcut keeps the blank, so the pop-up menu's texts below end in one.
        const auto items = [](QMenu* menu) {
            QStringList texts;
            for (QAction* a : menu->actions())
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + ' ' + a->shortcut().toString());
            return texts;
        };
        QCOMPARE(items(f.Navigation1), (QStringList{"Restart Ctrl+R", "End Ctrl+E"}));
        QCOMPARE(items(f.Display1), (QStringList{"Fullscreen Ctrl+F"}));
        QCOMPARE(items(f.RunPopupMenu), (QStringList{"Fullscreen ", "-", "Restart ", "End "}));
        QVERIFY(f.Fullscreen1->isCheckable() && !f.Fullscreen1->isChecked());
        QVERIFY(f.Fullscreen2->isCheckable() && !f.Fullscreen2->isChecked());
    }

    void builtInPictureIsALandscape()
    {
        RunFixture run;
        const QImage picture = builtInPicture();
        QCOMPARE(picture.size(), QSize(1024, 768));
        // The view holds the picture as screenReady() returns it, so the expected image goes
        // through the same conversion.
        QCOMPARE(run.form().Image1->picture(), screenReady(picture));
        // Sky above, land below: the top is lighter and bluer than the bottom.
        const QColor sky = picture.pixelColor(512, 20), land = picture.pixelColor(512, 740);
        QVERIFY(sky.lightness() > land.lightness());
        QVERIFY(sky.blue() > sky.green() && land.green() > land.blue());
    }

    // The scale is the smaller of client width / picture width and client height / picture height,
    // and the space left over is halved on both sides. For 1000x500 in 800x600 that is min(0.8,
    // 1.2) = 0.8, giving 800x400 with 200 rows over, so the top is at 100.
    void pictureFitsAndCentres_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("wide, enlarged") << QSize(1000, 500) << QSize(800, 600) << QRect(0, 100, 800, 400);
        QTest::newRow("tall") << QSize(300, 600) << QSize(800, 600) << QRect(250, 0, 300, 600);
        QTest::newRow("small, enlarged") << QSize(40, 30) << QSize(800, 600) << QRect(0, 0, 800, 600);
        // The height decides: 600 / 3000 = 0.2 gives 800x600. The one column left over halves to 0
        // in whole pixels, so the picture starts at the left edge.
        QTest::newRow("large, reduced") << QSize(4000, 3000) << QSize(801, 600) << QRect(0, 0, 800, 600);
    }
    void pictureFitsAndCentres()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, client);
        QFETCH(QRect, drawn);
        PictureView view;
        view.resize(client);
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::red);
        view.setPicture(image);
        QCOMPARE(view.pictureRect(), drawn);
        // grab() paints the view although it is never shown. The size check matters for the pixels
        // read after it: positions in the view are positions in the image only at one image pixel
        // to each view pixel.
        const QImage shot = view.grab().toImage();
        QCOMPARE(shot.size(), client);
        QCOMPARE(shot.pixelColor(drawn.center()), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(drawn.topLeft()), QColor(Qt::red));
        // QRect's bottomRight() is the last pixel inside: (799, 499) for the first row, not (800,
        // 500).
        QCOMPARE(shot.pixelColor(drawn.bottomRight()), QColor(Qt::red));
        // The free area shows the button-face colour.
        const QColor face = view.palette().color(QPalette::Button);
        // Where the picture touches the edge there is no free pixel before it, and the position
        // would be -1, outside the image.
        if (drawn.top() > 0)
            QCOMPARE(shot.pixelColor(drawn.center().x(), drawn.top() - 1), face);
        if (drawn.left() > 0)
            QCOMPARE(shot.pixelColor(drawn.left() - 1, drawn.center().y()), face);
    }

    void fullscreenAndBack()
    {
        RunFixture run;
        TRunForm& f = run.form();
        f.show();
        // The menu bar counts as visible only while its window is shown, so expectMode needs the
        // window on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // A failed check in here returns from the lambda only: the test is marked as failed, but
        // its later steps still run.
        const auto expectMode = [&f](bool full) {
            QCOMPARE(f.isFullscreenMode(), full);
            QCOMPARE(f.Fullscreen1->isChecked(), full);
            QCOMPARE(f.Fullscreen2->isChecked(), full);
            QCOMPARE(f.Navigation1->menuAction()->isVisible(), !full);
            QCOMPARE(f.Display1->menuAction()->isVisible(), !full);
            QCOMPARE(f.RunMainMenu->isVisible(), !full);
            QCOMPARE(bool(f.windowState() & Qt::WindowFullScreen), full);
            // Full screen is added to the maximized state and does not replace it, so leaving it
            // gives a maximized window again.
            QVERIFY(f.windowState() & Qt::WindowMaximized);
            const Qt::CursorShape cursor = full ? Qt::BlankCursor : Qt::PointingHandCursor;
            QCOMPARE(f.Image1->cursor().shape(), cursor);
            QCOMPARE(f.MediaPanel->cursor().shape(), cursor);
        };
        // Esc in windowed mode does nothing, and above all does not close.
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(f.isVisible());
        expectMode(false);
        QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
        expectMode(true);
        // The widget's own state changes at once, but the native window may follow later, hence
        // the wait.
        QTRY_COMPARE(f.windowHandle()->windowStates() & Qt::WindowFullScreen, Qt::WindowFullScreen);
        QTest::keyClick(&f, Qt::Key_Escape);
        expectMode(false);
        QVERIFY(f.isVisible());
        // Triggering a checkable action flips its own mark; expectMode then shows that the other
        // menu's mark has followed.
        f.Fullscreen1->trigger();
        expectMode(true);
        f.Fullscreen1->trigger();
        expectMode(false);
        f.Fullscreen2->trigger();
        expectMode(true);
        // Ctrl+F works with the menu bar hidden.
        QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
        expectMode(false);
        f.hide();
    }

    void nothingChangesModeWhileControlsAreOff()
    {
        // A video on screen disables the picture and the menus.
        RunFixture run;
        TRunForm& f = run.form();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Full screen comes first, so that Esc has a mode to leave if it were still obeyed.
        QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
        f.MediaPanel->show();
        f.setRunControlsEnabled(false);
        QTest::keyClick(&f, Qt::Key_Escape);
        QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
        // Called directly, past keys and menus: the method itself must refuse while the controls
        // are off.
        f.ToggleFullscreen();
        QVERIFY(f.isFullscreenMode());
        QVERIFY(f.Fullscreen1->isChecked() && f.Fullscreen2->isChecked());
        QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(f.isVisible());
        // Clicking the video away enables everything again.
        run.pressOn(f.MediaPanel);
        QVERIFY(f.MediaPanel->isHidden());
        QVERIFY(f.Image1->isEnabled() && f.Navigation1->isEnabled() && f.Display1->isEnabled());
        // The same key that did nothing above now works, so it was the disabled controls that held
        // it back.
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(!f.isFullscreenMode());
        f.hide();
    }

    void rightPressOpensThePopup()
    {
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::blue)});
        // Set only after the menu was seen. A failed check inside the callback leaves just the
        // callback, and this flag shows whether it got that far.
        bool popupShown = false;
        run.onRun([&](TRunForm& f) {
            const QPoint centre = f.Image1->mapTo(&f, f.Image1->rect().center());
            // Sent to the native window, so that the menu request follows the press as it does
            // from the window system.
            QTest::mousePress(f.windowHandle(), Qt::RightButton, {}, centre);
            QTRY_VERIFY(f.RunPopupMenu->isVisible());
            popupShown = true;
            // An open pop-up takes the mouse events, so it is closed before the button is
            // released.
            f.RunPopupMenu->hide();
            QTest::mouseRelease(f.windowHandle(), Qt::RightButton, {}, centre);
            // Still on record 1 of 2: the right press opened the menu and did not count as a
            // response.
            QCOMPARE(run.grid().selection().top, 1);
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QVERIFY(popupShown);
        QVERIFY(!run.leftOpen);
    }
};

FLICKMARROW_TEST(TestRunForm)
#include "test_runform.moc"
