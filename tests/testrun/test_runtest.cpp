// Tests of whole runs in the real window: presses, missing pictures, Restart, onsets.
#include "runfixture.h"
#include "pictures/pictureloader.h"
#include "settings/optionsform.h"
#include "support/testmain.h"
#include "testrun/builtinpicture.h"
#include "presentation/pictureview.h"
#include "testrun/runahead.h"
#include "testrun/runevents.h"
#include "presentation/presenter.h"
#include "testrun/runsummary.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QWindow>

#include <cstdlib>

namespace {
// Notes which picture a paint of the picture area is about to put on screen.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(PictureView* view)
        : view_(view)
    {
        view->installEventFilter(this);
    }
    qint64 lastPainted = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == view_ && event->type() == QEvent::Paint)
            lastPainted = view_->picture().cacheKey();
        return false;
    }

private:
    PictureView* view_;
};

const QString kCompleted = QStringLiteral("Running test completed.");

// Notes what the run reports.
class VisitRecorder : public runevents::Listener {
public:
    void runStarted(const QDateTime& start, const QString& list) override
    {
        lines << QStringLiteral("start %1 %2").arg(start.toString(Qt::ISODate), QFileInfo(list).fileName());
    }
    void visitEnded(const runevents::Visit& v) override
    {
        const char* how[] = {"press", "end", "close", "restart", "none"};
        const auto ms = [](std::optional<qint64> t) { return t ? QString::number(*t) : QStringLiteral("-"); };
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(v.record)
                     .arg(v.label, QFileInfo(v.file).fileName(), v.shown ? "shown" : "not-shown",
                          QLatin1String(how[int(v.response)]), v.reactionText.isEmpty() ? "-" : v.reactionText, ms(v.onsetMs),
                          ms(v.responseMs), v.bufferHit ? "hit" : "-");
    }
    void runEnded() override { lines << QStringLiteral("end"); }
    QString summary() const override { return QStringLiteral("Noted."); }
    QStringList lines;
};
const QString kNotFound = QStringLiteral("Image not found!");

// Reports each presentation when the test says, as X11 Present or Wayland
// report from the event loop.
class LaterPresenter : public presentation::Presenter {
public:
    presentation::Method method() const override { return presentation::Method::Present; }
    void present(quint64 id) override { ids << id; }
    void report(qint64 monoUs)
    {
        presentation::Onset onset;
        onset.method = presentation::Method::Present;
        onset.monoUs = monoUs;
        emit presented(ids.last(), onset);
    }
    void discard() { emit notPresented(ids.last(), QStringLiteral("discarded")); }
    QList<quint64> ids;
};

// Whether `shown` is the built-in picture at any size: the window may show
// it as drawn or already brought to the picture area's size. Compared with
// the built-in picture scaled to the same size, allowing for the rounding of
// another way of scaling.
bool isBuiltInPicture(const QImage& shown)
{
    const QImage builtIn = screenReady(builtInPicture());
    // The picture may be the window's refit of it, fitted into the area
    // rather than into its own size: a pixel of rounding either way.
    const QSize fitted = shown.isNull() ? QSize() : fitRect(builtIn.size(), shown.size()).size();
    if (shown.isNull() || qAbs(fitted.width() - shown.width()) > 1 || qAbs(fitted.height() - shown.height()) > 1) {
        qWarning() << "shown picture of size" << shown.size() << "is not the built-in picture's shape";
        return false;
    }
    const QImage expected = builtIn.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    const QImage got = shown.convertToFormat(QImage::Format_RGB32);
    qint64 difference = 0;
    for (int y = 0; y < got.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < got.width(); ++x)
            difference += std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x]))
                          + std::abs(qBlue(a[x]) - qBlue(b[x]));
    }
    const double perChannel = double(difference) / (3.0 * got.width() * got.height());
    if (perChannel > 2.0) {
        qWarning() << "shown picture differs from the built-in picture by" << perChannel << "a channel";
        return false;
    }
    return true;
}
} // namespace

// Test runs through the real modal window, a fake clock and the grid.
class TestRunTest : public QObject {
    Q_OBJECT
private slots:
    void wholeRun()
    {
        // Records 1 to 3 named relative to the list's folder; the run starts
        // at record 2 with F9 and ends after record 3.
        RunFixture run;
        run.picture("lists/one.bmp", Qt::yellow);
        run.picture("lists/two.bmp", Qt::red);
        run.picture("lists/three.bmp", Qt::blue);
        run.records({"one.bmp", "two.bmp", "three.bmp"});
        run.grid().setCell(3, 1, QStringLiteral("old"));
        run.grid().setCell(3, 2, QStringLiteral("7:59.5"));
        run.app.main().ListFileName = run.app.path("lists/list.csv");
        run.grid().selectRow(2);
        run.clock->set({QTime(10, 15, 2, 120)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QVERIFY(f.windowState() & Qt::WindowMaximized);
            QCOMPARE(*f.StartTime, at(10, 15, 2, 120));
            QVERIFY(!f.TimeSaved);
            QCOMPARE(run.shownColor(), QColor(Qt::red));
            QVERIFY(f.Image1->isEnabled() && f.Navigation1->isEnabled() && f.Display1->isEnabled()
                    && f.Fullscreen1->isEnabled() && f.Fullscreen2->isEnabled());

            run.clock->set({QTime(10, 15, 3, 355), QTime(10, 15, 3, 400)});
            run.press();
            QCOMPARE(run.grid().cell(3, 2), QStringLiteral("1.235"));
            QCOMPARE(run.grid().selection(), (GridRect{1, 3, 3, 3}));
            QCOMPARE(*f.StartTime, at(10, 15, 3, 400));
            QVERIFY(!f.TimeSaved);
            QCOMPARE(run.shownColor(), QColor(Qt::blue));

            run.clock->set({QTime(10, 15, 4, 900)});
            run.press();
            QVERIFY(!f.isVisible());
        });
        run.app.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.app.main()));
        QTest::keyClick(&run.app.main(), Qt::Key_F9);
        QCOMPARE(run.runs, 1);
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.grid().cell(3, 2), QStringLiteral("1.235"));
        QCOMPARE(run.grid().cell(3, 3), QStringLiteral("1.500"));
        QCOMPARE(run.grid().cell(3, 1), QStringLiteral("old"));
        QVERIFY(run.form().TimeSaved);
        QCOMPARE(run.grid().selection(), (GridRect{1, 3, 3, 3}));
        QCOMPARE(run.app.main().statusText(), kCompleted);
        QCOMPARE(QDir::currentPath() + '/', run.app.path("lists/"));
    }

    void runOnANonRecordDoesNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("trailing row") << 3;
        QTest::newRow("row without a number") << 1;
    }
    void runOnANonRecordDoesNothing()
    {
        QFETCH(int, row);
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::blue)});
        run.grid().setCell(0, 1, QStringLiteral("x"));
        run.grid().selectRow(row);
        run.app.main().setStatus(QStringLiteral("before"));
        const QString cwd = QDir::currentPath();
        run.app.main().ListFileName = run.app.path("list.csv");
        QDir::setCurrent(QDir::tempPath());
        run.app.main().RunTest();
        QCOMPARE(run.runs, 0);
        QVERIFY(run.app.dialogs.shown.isEmpty());
        QCOMPARE(run.app.main().statusText(), QStringLiteral("before"));
        QCOMPARE(QDir::currentPath(), QDir::tempPath());
        QCOMPARE(run.clock->reads, 0);
        QDir::setCurrent(cwd);
    }

    // One press from a given selection: which rows get a time, and whether
    // the run goes on.
    void onePress_data()
    {
        QTest::addColumn<QStringList>("column0");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<QList<int>>("written");
        QTest::addColumn<bool>("goesOn");
        const QStringList four{"1", "2", "3", "4"};
        QTest::newRow("last record") << four << 4 << 4 << QList<int>{4} << false;
        QTest::newRow("several rows selected") << four << 2 << 4 << QList<int>{2} << true;
        QTest::newRow("ends at the first non-record")
            << QStringList{"1", "2", "", "4"} << 2 << 2 << QList<int>{2} << false;
    }
    void onePress()
    {
        QFETCH(QStringList, column0);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(QList<int>, written);
        QFETCH(bool, goesOn);
        RunFixture run;
        const QString file = run.picture("a.bmp", Qt::red);
        run.records({file, file, file, file});
        for (int r = 0; r < column0.size(); ++r)
            run.grid().setCell(0, r + 1, column0[r]);
        run.grid().setSelection({1, top, 3, bottom});
        run.clock->set({QTime(12, 0)});
        bool openAfterPress = false;
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 2, 500)});
            run.press();
            openAfterPress = f.isVisible();
            if (openAfterPress) {
                QCOMPARE(run.grid().selection().top, top + 1);
                run.clock->set({QTime(12, 0, 5)});
                QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
            }
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(openAfterPress, goesOn);
        // A run that goes on is ended 2.5 s after its second picture.
        if (goesOn)
            written << top + 1;
        for (int r = 1; r <= 4; ++r)
            QCOMPARE(run.grid().cell(3, r), written.contains(r) ? QStringLiteral("2.500") : QString());
        QCOMPARE(run.app.main().statusText(), kCompleted);
    }

    void missingPictureMidRun()
    {
        // The previous picture stays and the run waits for a press, but the
        // missing record gets no time, and an earlier run's time goes.
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.app.path("gone.bmp"), run.picture("c.bmp", Qt::blue)});
        run.grid().setCell(3, 2, QStringLiteral("3.5"));
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 2)});
            run.press();
            QCOMPARE(run.grid().cell(3, 1), QStringLiteral("2"));
            QCOMPARE(run.grid().cell(3, 2), QString());
            QCOMPARE(run.app.main().statusText(), kNotFound);
            QCOMPARE(run.grid().selection().top, 2);
            QCOMPARE(run.shownColor(), QColor(Qt::red));
            QCOMPARE(*f.StartTime, at(12, 0, 0, 0));
            QVERIFY(f.TimeSaved);

            // That press writes nothing, so the next reading is the next
            // picture's.
            run.clock->set({QTime(12, 0, 7)});
            run.press();
            QCOMPARE(run.grid().cell(3, 2), QString());
            QCOMPARE(run.shownColor(), QColor(Qt::blue));
            QCOMPARE(*f.StartTime, at(12, 0, 7, 0));

            run.clock->set({QTime(12, 0, 9)});
            f.End1->trigger();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.grid().cell(3, 3), QStringLiteral("2"));
        QCOMPARE(run.app.main().statusText(), kCompleted + " 1 picture not shown: record 2.");
    }

    void endAfterANotFoundStepWritesNothing()
    {
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.app.path("gone.bmp")});
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 2)});
            run.press();
            QCOMPARE(run.app.main().statusText(), kNotFound);
            run.clock->set({QTime(12, 0, 5)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QCOMPARE(run.grid().cell(3, 1), QStringLiteral("2"));
        QCOMPARE(run.grid().cell(3, 2), QString());
        QCOMPARE(run.app.main().statusText(), kCompleted + " 1 picture not shown: record 2.");
    }

    void firstPictureMissing()
    {
        // The window opens all the same with its built-in picture. No
        // picture of this run has been on screen, so the press gives no time.
        RunFixture run;
        run.records({run.app.path("gone.bmp"), run.picture("b.bmp", Qt::blue)});
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QCOMPARE(run.app.main().statusText(), kNotFound);
            QVERIFY(isBuiltInPicture(f.Image1->picture()));
            QVERIFY(!f.StartTime);
            run.press();
            QCOMPARE(run.grid().cell(3, 1), QString());
            QCOMPARE(run.shownColor(), QColor(Qt::blue));
            QCOMPARE(*f.StartTime, at(12, 0, 0, 0));
            run.clock->set({QTime(12, 0, 3)});
            run.press();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.grid().cell(3, 2), QStringLiteral("3"));
        QCOMPARE(run.app.main().statusText(), kCompleted + " 1 picture not shown: record 1.");
    }

    void closingWritesTheRunningTime_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("End in the menu") << "End2";
        QTest::newRow("End in the pop-up menu") << "End1";
        QTest::newRow("Ctrl+E") << "Ctrl+E";
        QTest::newRow("Ctrl+E in full screen") << "full Ctrl+E";
        QTest::newRow("close box") << "close";
    }
    void closingWritesTheRunningTime()
    {
        QFETCH(QString, how);
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::blue)});
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 0, 640)});
            if (how == "End2")
                f.End2->trigger();
            else if (how == "End1")
                f.End1->trigger();
            else if (how == "close")
                f.close();
            else {
                if (how.startsWith("full"))
                    QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
                QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
            }
            QVERIFY(!f.isVisible());
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.grid().cell(3, 1), QStringLiteral("0.640"));
        QCOMPARE(run.grid().cell(3, 2), QString());
        QCOMPARE(run.grid().selection().top, 1);
        QCOMPARE(run.app.main().statusText(), kCompleted);
    }

    void restart()
    {
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::green), run.picture("c.bmp", Qt::blue)});
        run.grid().selectRow(2);
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 2), QTime(12, 0, 2, 500)});
            run.press();
            QCOMPARE(run.grid().cell(3, 2), QStringLiteral("2"));
            run.clock->set({QTime(12, 0, 7)});
            QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
            QCOMPARE(run.grid().selection(), (GridRect{1, 1, 3, 1}));
            QCOMPARE(run.shownColor(), QColor(Qt::red));
            QCOMPARE(*f.StartTime, at(12, 0, 7, 0));
            QVERIFY(!f.TimeSaved);
            // From the pop-up menu too, and in full screen with Ctrl+R.
            f.Restart1->trigger();
            QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
            QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
            QCOMPARE(run.grid().selection().top, 1);
            run.clock->set({QTime(12, 0, 9)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QCOMPARE(run.grid().cell(3, 1), QStringLiteral("2"));
        QCOMPARE(run.grid().cell(3, 2), QStringLiteral("2"));
        QCOMPARE(run.grid().cell(3, 3), QString());
    }

    void responseIsThePressNotTheRelease()
    {
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::blue), run.picture("c.bmp", Qt::green)});
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 0, 210)});
            run.press();
            QCOMPARE(run.grid().cell(3, 1), QStringLiteral("0.210"));
            // Holding the button and letting go later changes nothing.
            run.clock->set({QTime(12, 0, 0, 420)});
            run.pressOn(f.Image1, QEvent::MouseButtonRelease);
            QCOMPARE(run.grid().selection().top, 2);
            QCOMPARE(run.grid().cell(3, 2), QString());
            QCOMPARE(*f.StartTime, at(12, 0, 0, 210));
            // A second press soon after arrives as a double click: it counts too.
            run.clock->set({QTime(12, 0, 0, 680), QTime(12, 0, 0, 700)});
            run.pressOn(f.Image1, QEvent::MouseButtonDblClick);
            QCOMPARE(run.grid().cell(3, 2), QStringLiteral("0.470"));
            QCOMPARE(run.grid().selection().top, 3);
            // Other buttons give no response.
            run.pressOn(f.Image1, QEvent::MouseButtonPress, Qt::MiddleButton);
            QCOMPARE(run.grid().cell(3, 3), QString());
            run.clock->set({QTime(12, 0, 1, 340)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QCOMPARE(run.grid().cell(3, 3), QStringLiteral("0.640"));
    }

    void clockStartsWhenThePictureIsOnScreen()
    {
        // Every picture is painted before its clock starts; the first, loaded
        // before the window opens, starts it once the window is on screen:
        // no reading is taken before.
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::blue)});
        PaintWatch paints(run.form().Image1);
        QList<bool> paintedAtReading;
        run.clock->onRead = [&] { paintedAtReading << (paints.lastPainted == run.form().Image1->picture().cacheKey()); };
        run.clock->set({QTime(12, 0, 0, 210)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QCOMPARE(*f.StartTime, at(12, 0, 0, 210));
            // The picture on screen is swapped for its refit at the window's
            // size when that lands: the press comes once that one is painted
            // too, or the reading would find a swap not yet drawn.
            f.ahead().waitForRefits();
            QTRY_COMPARE(paints.lastPainted, f.Image1->picture().cacheKey());
            run.clock->set({QTime(12, 0, 0, 680)});
            run.press();
            QCOMPARE(run.grid().cell(3, 1), QStringLiteral("0.470"));
            f.End2->trigger();
        });
        run.app.main().RunTest();
        // Readings: the start once the window is painted, the press, the
        // second start, the End.
        QCOMPARE(paintedAtReading, (QList<bool>{true, true, true, true}));
    }

    // Presses queued while the next picture loads carry the moment they
    // were made: one made before the picture appeared is not a response to
    // it; one made after it counts, double click or not, from when it was
    // made rather than when it was handled.
    void queuedPresses_data()
    {
        // Times in ms after 12:00:01; record 1 has been on screen since
        // 12:00:00. A press is handled at the clock's next reading; each
        // picture after a response appears at the reading after that. The
        // run is ended at 12:00:04.
        QTest::addColumn<QList<int>>("made");     // when each press was made (-1: a stamp of another clock)
        QTest::addColumn<QList<bool>>("second");  // the second press of a double click
        QTest::addColumn<QList<int>>("readings"); // the clock's readings, in order
        QTest::addColumn<QStringList>("times");   // records 1 to 4 afterwards
        QTest::newRow("a bounce while the next picture loads")
            << QList<int>{0, 30, 900} << QList<bool>{false, false, false} << QList<int>{0, 150, 1000, 1150}
            << QStringList{"1", "0.750", "1.850", ""};
        QTest::newRow("double click before the next picture")
            << QList<int>{0, 120, 700} << QList<bool>{false, true, false} << QList<int>{0, 150, 700, 850}
            << QStringList{"1", "0.550", "2.150", ""};
        QTest::newRow("double click after the next picture")
            << QList<int>{0, 200, 900} << QList<bool>{false, true, false} << QList<int>{0, 150, 250, 400, 900, 1050}
            << QStringList{"1", "0.50", "0.500", "1.950"};
        QTest::newRow("handled late: timed when made, or not at all")
            << QList<int>{0, 400, 500} << QList<bool>{false, false, false} << QList<int>{0, 150, 2000, 2150}
            << QStringList{"1", "0.250", "0.850", ""};
        QTest::newRow("a stamp of another clock counts when handled")
            << QList<int>{0, -1} << QList<bool>{false, false} << QList<int>{0, 150, 400, 550}
            << QStringList{"1", "0.250", "2.450", ""};
    }
    void queuedPresses()
    {
        QFETCH(QList<int>, made);
        QFETCH(QList<bool>, second);
        QFETCH(QList<int>, readings);
        QFETCH(QStringList, times);
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::green), run.picture("c.bmp", Qt::blue),
                     run.picture("d.bmp", Qt::yellow)});
        const QTime base(12, 0, 1);
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->readings.clear();
            for (int ms : readings)
                run.clock->readings << reactiontime::dayFraction(base.addMSecs(ms));
            // All presses wait in the queue before the first is handled.
            for (int i = 0; i < made.size(); ++i)
                run.queuePress(made[i] < 0 ? 7 : run.clock->stampAt(base.addMSecs(made[i])), second[i]);
            QCoreApplication::sendPostedEvents();
            run.clock->set({QTime(12, 0, 4)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        for (int r = 1; r <= 4; ++r)
            QCOMPARE(run.grid().cell(3, r), times[r - 1]);
    }

    // A presenter that reports later, from the event loop, as the display
    // system's own reports come: the run window waits for the onset, a press
    // made meanwhile is timed from it, and a discarded frame is presented
    // again.
    void onsetReportedLater()
    {
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::blue)});
        auto later = std::make_unique<LaterPresenter>();
        LaterPresenter* presenter = later.get();
        run.form().setPresenter(std::move(later));
        VisitRecorder recorder;
        run.form().setRunListener(&recorder);
        const qint64 base = run.clock->monoBase * 1000;
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_COMPARE(presenter->ids.size(), 1);
            QVERIFY(f.clockAwaitsPaint());
            presenter->report(base + QTime(12, 0, 0, 40).msecsSinceStartOfDay() * 1000LL + 250);
            QVERIFY(!f.clockAwaitsPaint());
            QCOMPARE(*f.StartTime, at(12, 0, 0, 40));
            // Record 2 is asked for at the press; the frame is discarded,
            // asked for again and reported shown at 12:00:01.100. A press
            // made at 12:00:01.050 waits and belongs to record 1's picture;
            // one at 12:00:01.600 answers record 2.
            run.clock->set({QTime(12, 0, 1)});
            run.press();
            QCOMPARE(run.grid().cell(3, 1), QStringLiteral("0.960"));
            QCOMPARE(presenter->ids.size(), 2);
            presenter->discard();
            QCOMPARE(presenter->ids.size(), 3);
            run.queuePress(run.clock->stampAt(QTime(12, 0, 1, 50)));
            run.queuePress(run.clock->stampAt(QTime(12, 0, 1, 600)));
            run.clock->set({QTime(12, 0, 1, 700)});
            QCoreApplication::sendPostedEvents();
            QCOMPARE(run.grid().cell(3, 2), QString());
            QVERIFY(f.isVisible());
            presenter->report(base + QTime(12, 0, 1, 100).msecsSinceStartOfDay() * 1000LL);
            QVERIFY(!f.isVisible());
        });
        run.app.main().RunTest();
        run.form().setRunListener(nullptr);
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.grid().cell(3, 2), QStringLiteral("0.500"));
        QCOMPARE(recorder.lines, (QStringList{
                                     "start 2026-12-16T09:00:00+01:00 ",
                                     "1 label a.bmp shown press 0.960 40 1000 -",
                                     "2 label b.bmp shown press 0.500 1100 1600 -",
                                     "end",
                                 }));
    }

    // What the run reports of each record, in order, before the next
    // picture: responses, a picture not shown, Restart and End.
    void visitsAreReported()
    {
        RunFixture run;
        VisitRecorder recorder;
        run.form().setRunListener(&recorder);
        run.records({run.picture("a.bmp", Qt::red), run.app.path("gone.bmp"), run.picture("c.bmp", Qt::blue)});
        run.grid().setCell(1, 3, QStringLiteral("cat"));
        run.app.main().ListFileName = run.app.path("list.csv");
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 2)});
            run.press();
            QCOMPARE(recorder.lines.size(), 3);
            run.clock->set({QTime(12, 0, 3)});
            run.press();
            run.clock->set({QTime(12, 0, 4, 500)});
            QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
            run.clock->set({QTime(12, 0, 6)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QCOMPARE(recorder.lines, (QStringList{
                                     "start 2026-12-16T09:00:00+01:00 list.csv",
                                     "1 label a.bmp shown press 2 0 2000 -",
                                     "2 label gone.bmp not-shown none - - - -",
                                     "3 cat c.bmp shown restart - 3000 4500 -",
                                     "1 label a.bmp shown end 1.500 4500 6000 -",
                                     "end",
                                 }));
        QCOMPARE(run.app.main().statusText(), kCompleted + " 1 picture not shown: record 2. Noted.");
        run.form().setRunListener(nullptr);
    }

    // Records are named by their numbers, sorted by value.
    void notShownSentence_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("media");
        QTest::newRow("none") << QStringList{} << ""
                              << "";
        QTest::newRow("one, twice") << QStringList{"4", "4"} << "1 picture not shown: record 4."
                                    << "Media file could not be played at record 4.";
        QTest::newRow("several, sorted by value") << QStringList{"70", "3", "-2", "7.5"}
                                                  << "4 pictures not shown: records -2, 3, 7.5, 70."
                                                  << "Media file could not be played at records -2, 3, 7.5, 70.";
        QTest::newRow("not-a-number and infinity are text, after the numbers")
            << QStringList{"nan", "2", "inf", "1"} << "4 pictures not shown: records 1, 2, inf, nan."
            << "Media file could not be played at records 1, 2, inf, nan.";
        QTest::newRow("exactly ten, all named")
            << QStringList{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}
            << "10 pictures not shown: records 1, 2, 3, 4, 5, 6, 7, 8, 9, 10."
            << "Media file could not be played at records 1, 2, 3, 4, 5, 6, 7, 8, 9, 10.";
        QTest::newRow("eleven, one counted")
            << QStringList{"11", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}
            << "11 pictures not shown: records 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 1 more."
            << "Media file could not be played at records 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 1 more.";
        QTest::newRow("more than ten")
            << QStringList{"12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}
            << "12 pictures not shown: records 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more."
            << "Media file could not be played at records 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more.";
    }
    void notShownSentence()
    {
        QFETCH(QStringList, records);
        QFETCH(QString, text);
        QFETCH(QString, media);
        QCOMPARE(runsummary::notShownText(records), text);
        QCOMPARE(runsummary::mediaFailedText(records), media);
        // Records timed out are named the same way.
        QCOMPARE(runsummary::timedOutText(records),
                 QString(text).replace(QStringLiteral("pictures not shown"), QStringLiteral("records timed out")).replace(QStringLiteral("picture not shown"), QStringLiteral("record timed out")));
    }

    // A response window that passes: the record gets no time (an earlier
    // run's is taken away), the next follows by itself, and the status
    // line names the records after the run.
    void responseWindowsPass()
    {
        RunFixture run;
        const QString file = run.picture("a.bmp", Qt::red);
        run.records({file, file});
        run.grid().setCell(3, 1, QStringLiteral("9.999"));
        run.form().session().setSettingsSource([] {
            RunSettings settings = OptionsForm->runSettings();
            settings.protocol.responseWindowMs = 50;
            return settings;
        });
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) { QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 5000); });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.grid().cell(3, 1), QString());
        QCOMPARE(run.grid().cell(3, 2), QString());
        QCOMPARE(run.app.main().statusText(), QString(kCompleted) + QStringLiteral(" 2 records timed out: records 1, 2."));
    }

    // A record not shown at first but shown later in the run (its file came
    // back before Restart) is not named after the run.
    void shownAfterRestartIsNotNamed()
    {
        RunFixture run;
        const QString later = run.app.path("later.bmp");
        run.records({later, run.picture("b.bmp", Qt::blue)});
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QCOMPARE(f.NotShownRecords, QList<int>{1});
            run.picture("later.bmp", Qt::red);
            QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QCOMPARE(run.shownColor(), QColor(Qt::red));
            run.clock->set({QTime(12, 0, 2)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QCOMPARE(run.grid().cell(3, 1), QStringLiteral("2"));
        QCOMPARE(run.app.main().statusText(), kCompleted);
    }

    void pictureThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("broken JPEG") << "bad.jpg" << QByteArray("\xff\xd8\xff\xe0 not a picture");
        QTest::newRow("unknown extension") << "notes.txt" << QByteArray("text");
    }
    void pictureThatCannotBeRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        RunFixture run;
        run.app.writeFile(name, bytes);
        run.records({run.picture("a.bmp", Qt::red), run.app.path(name), run.picture("c.bmp", Qt::blue)});
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 2), QTime(12, 0, 2, 500)});
            run.press();
            QCOMPARE(run.app.main().statusText(), QStringLiteral("Error opening image!"));
            QCOMPARE(run.shownColor(), QColor(Qt::red));
            QCOMPARE(*f.StartTime, at(12, 0, 0, 0));
            run.clock->set({QTime(12, 0, 5)});
            run.press();
            QCOMPARE(run.grid().cell(3, 2), QString());
            QCOMPARE(run.shownColor(), QColor(Qt::blue));
            run.clock->set({QTime(12, 0, 7)});
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(run.grid().cell(3, 3), QStringLiteral("2"));
        QCOMPARE(run.app.main().statusText(), kCompleted + " 1 picture not shown: record 2.");
    }

    void laterRunsKeepTheModeAndStartAfresh()
    {
        // The second run opens full screen as the first ended. It starts with
        // a missing picture: the first run's clock must not give its record
        // a time.
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.app.path("gone.bmp")});
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
            run.clock->set({QTime(12, 0, 3)});
            QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
        });
        run.app.main().RunTest();
        QCOMPARE(run.grid().cell(3, 1), QStringLiteral("3"));
        QVERIFY(!run.form().TimeSaved);

        run.grid().selectRow(2);
        run.onRun([&](TRunForm& f) {
            QVERIFY(f.windowState() & Qt::WindowFullScreen);
            QVERIFY(f.isFullscreenMode());
            QCOMPARE(f.Image1->cursor().shape(), Qt::BlankCursor);
            QCOMPARE(run.shownColor(), QColor(Qt::red));
            run.clock->set({QTime(12, 5)});
            QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
        });
        run.app.main().RunTest();
        QCOMPARE(run.runs, 2);
        QCOMPARE(run.grid().cell(3, 2), QString());
        QCOMPARE(run.app.main().statusText(), kCompleted + " 1 picture not shown: record 2.");
    }
};

FLICKMARROW_TEST(TestRunTest)
#include "test_runtest.moc"
