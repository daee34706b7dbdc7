// Tests of presenting pictures on X11: onsets on the server's frames, redraws, presses.
#include "presentation/paintpresenter.h"
#include "presentation/presenter.h"
#include "presentation/presenters.h"
#include "presentation/x11presenter.h"
#include "support/testmain.h"
#include "presentation/pictureview.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

using presentation::Method;
using presentation::Onset;

namespace {
QImage filled(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The run window's picture area in small: the picture, and the video panel
// beside it in one grid cell, raised over it.
struct Area {
    QWidget window;
    PictureView* view = new PictureView;
    PressPanel* panel = new PressPanel;
    std::unique_ptr<presentation::Presenter> presenter;

    explicit Area(QSize size = {400, 300})
    {
        auto* grid = new QGridLayout(&window);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(view, 0, 0);
        grid->addWidget(panel, 0, 0);
        panel->raise();
        panel->setAutoFillBackground(true);
        QPalette blue = panel->palette();
        blue.setColor(QPalette::Window, Qt::blue);
        panel->setPalette(blue);
        panel->hide();
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(QRect(QPoint(0, 0), size));
        presenter = presentation::createPresenter(view);
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // The pixel the X server holds at `at` in the picture area.
    QRgb pixel(QPoint at) const
    {
        const QImage shot = view->screen()->grabWindow(view->winId(), at.x(), at.y(), 1, 1).toImage();
        return shot.isNull() ? 0 : shot.pixel(0, 0) & 0xffffff;
    }
};

// Onsets of a series of presentations, each asked for once the one before
// it was reported, as a run does.
struct Series {
    QList<Onset> onsets;
    QList<qint64> requested;
    QList<qint64> reported;
};
} // namespace

class TestX11Presenter : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        qunsetenv("FLICKMARROW_ONSET");
    }

    void methodChosen()
    {
        const bool x11 = QGuiApplication::platformName() == u"xcb";
        {
            Area area;
            QCOMPARE(area.presenter->method(), x11 ? Method::Present : Method::Paint);
            QCOMPARE(area.view->presenterDriven(), x11);
        }
        qputenv("FLICKMARROW_ONSET", "paint");
        Area forced;
        QCOMPARE(forced.presenter->method(), Method::Paint);
        QVERIFY(!forced.view->presenterDriven());
        qunsetenv("FLICKMARROW_ONSET");
        // Only a picture area can be presented through Present.
        QWidget plain;
        QCOMPARE(presentation::createPresenter(&plain)->method(), Method::Paint);
    }

    // Presentations that keep failing give way to paint and flush: the
    // area is painted by the toolkit again, so a paint-and-flush onset is a
    // picture on screen, not an empty repaint of a window nobody draws.
    void givingWayToPaintShowsThePicture()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server");
        Area area;
        QVERIFY(area.show());
        area.view->setPicture(filled({400, 300}, Qt::red));
        QVERIFY(area.view->presenterDriven());
        area.presenter->fallBackToPaint();
        QCOMPARE(area.presenter->method(), Method::Paint);
        QVERIFY(!area.view->presenterDriven());
        presentation::PaintPresenter paint(area.view);
        bool presented = false;
        connect(&paint, &presentation::Presenter::presented, this, [&] { presented = true; });
        area.view->setPicture(filled({400, 300}, Qt::green));
        paint.present(1);
        QTRY_VERIFY(presented);
        QTRY_COMPARE(area.pixel({200, 150}), QRgb(0x00ff00));
    }

    // On the X server's frames: each onset after its request and not after
    // its report arrived, whole refresh periods apart, the frame counter
    // rising, and the new picture in the window once reported.
    void onsetsAreTheServersFrames()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server");
        Area area;
        QVERIFY(area.show());
        auto* presenter = area.presenter.get();
        QCOMPARE(presenter->method(), Method::Present);
        const QImage pictures[2] = {filled(area.view->size(), Qt::red), filled(area.view->size(), Qt::green)};
        Series series;
        bool pixelsRight = true;
        QList<QString> failures;
        connect(presenter, &presentation::Presenter::presented, this, [&](quint64 id, const Onset& onset) {
            series.reported << presentation::monotonicUs();
            series.onsets << onset;
            pixelsRight = pixelsRight && area.pixel({200, 150}) == (pictures[id % 2].pixel(0, 0) & 0xffffff);
        });
        connect(presenter, &presentation::Presenter::notPresented, this,
                [&](quint64, const QString& reason) { failures << reason; });
        for (quint64 id = 0; id < 24; ++id) {
            area.view->setPicture(pictures[id % 2]);
            series.requested << presentation::monotonicUs();
            presenter->present(id);
            presenter->prepare(pictures[(id + 1) % 2]);
            QTRY_COMPARE_WITH_TIMEOUT(series.onsets.size() + failures.size(), qsizetype(id + 1), 2000);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QVERIFY(pixelsRight);
        const double period = 1'000'000.0 / 60.0;
        for (qsizetype i = 0; i < series.onsets.size(); ++i) {
            const Onset& o = series.onsets[i];
            QCOMPARE(o.method, Method::Present);
            // Xvfb's frames come from a timer, not a display's blank.
            QCOMPARE(o.vsync, presentation::Vsync::Unknown);
            QVERIFY(o.frame);
            QVERIFY(o.monoUs >= series.requested[i]);
            QVERIFY(o.monoUs <= series.reported[i]);
            if (i == 0)
                continue;
            const Onset& before = series.onsets[i - 1];
            QVERIFY(*o.frame > *before.frame);
            const double frames = double(o.monoUs - before.monoUs) / period;
            QCOMPARE(qRound(frames), int(*o.frame - *before.frame));
        }
        // Whole refresh periods apart: every onset at the same point of the
        // 60 Hz grid. Xvfb's frames come from a timer, which on a busy
        // machine now and then runs a few milliseconds late (and its stamp
        // says so); onsets taken anywhere else would scatter over the period.
        QList<double> phases;
        for (const Onset& o : series.onsets)
            phases << std::fmod(double(o.monoUs), period);
        std::sort(phases.begin(), phases.end());
        const double median = phases[phases.size() / 2];
        // Distances on the period's circle: a phase just past a frame and
        // one just before the next lie close together.
        QList<double> deviations;
        for (double p : phases) {
            const double d = qAbs(p - median);
            deviations << std::min(d, period - d);
        }
        std::sort(deviations.begin(), deviations.end());
        QVERIFY2(deviations[deviations.size() / 2] < 1000.0, qPrintable(QString::number(deviations[deviations.size() / 2])));
        QVERIFY2(deviations[deviations.size() * 8 / 10] < 2000.0, qPrintable(QString::number(deviations[deviations.size() * 8 / 10])));
        // Frames missed, as the server's counters tell them: the whole
        // periods from the request to the frame shown (each picture here is
        // asked for just after a frame, and so is shown at the next one
        // unless the server fell behind).
        int missedAsCounted = 0;
        for (qsizetype i = 0; i < series.onsets.size(); ++i) {
            const Onset& o = series.onsets[i];
            QVERIFY(o.framesMissed >= 0);
            missedAsCounted += o.framesMissed == int((o.monoUs - series.requested[i]) / period) ? 1 : 0;
        }
        QVERIFY2(missedAsCounted * 2 > series.onsets.size(), qPrintable(QString::number(missedAsCounted)));
        QVERIFY(series.onsets.last().refreshMs);
        QVERIFY(qAbs(*series.onsets.last().refreshMs - 16.667) < 0.5);
        // The one on screen, the one prepared and the one before, no more.
        QVERIFY(qobject_cast<presentation::X11Presenter*>(presenter)->pixmapsHeld() <= 3);
    }

    // The server's frame reports as the presenter keeps them: the notices
    // of the frame counter it asked for alone (the frame at the start, the
    // one after it and one 60 frames on) apart from the frames that showed
    // pictures, among which is every onset's.
    void frameReportsKeptByKind()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server");
        Area area;
        QVERIFY(area.show());
        auto* presenter = qobject_cast<presentation::X11Presenter*>(area.presenter.get());
        QVERIFY(presenter);
        const onsetrules::FrameHistory& history = presenter->frameHistory();
        QTRY_VERIFY_WITH_TIMEOUT(!history.notified().empty(), 5000);
        QSignalSpy shown(presenter, &presentation::Presenter::presented);
        QSignalSpy failed(presenter, &presentation::Presenter::notPresented);
        const QImage pictures[2] = {filled(area.view->size(), Qt::red), filled(area.view->size(), Qt::green)};
        for (int id = 0; id < 4; ++id) {
            area.view->setPicture(pictures[id % 2]);
            presenter->present(quint64(id));
            QTRY_COMPARE_WITH_TIMEOUT(shown.size() + failed.size(), id + 1, 2000);
            QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
            const quint64 frame = *shown.last().at(1).value<Onset>().frame;
            QVERIFY(std::any_of(history.presented().cbegin(), history.presented().cend(),
                                [&](const onsetrules::FrameStamp& f) { return f.frame == frame; }));
        }
        const quint64 first = history.notified().front().frame;
        for (const onsetrules::FrameStamp& f : history.notified())
            QVERIFY2(f.frame == first || f.frame == first + 1 || f.frame == first + 60, qPrintable(QString::number(f.frame - first)));
    }

    // What the X server lost (covered, resized) is presented again without
    // being asked.
    void exposedAndResizedArePresentedAgain()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server");
        Area area;
        QVERIFY(area.show());
        area.view->setPicture(filled({40, 30}, Qt::red)); // fitted to the whole area
        QSignalSpy shown(area.presenter.get(), &presentation::Presenter::presented);
        QSignalSpy failed(area.presenter.get(), &presentation::Presenter::notPresented);
        area.presenter->present(1);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size() + failed.size(), 1, 2000);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
        QTRY_COMPARE(area.pixel({390, 290}), 0xff0000u);

        QWidget cover;
        cover.setWindowFlag(Qt::FramelessWindowHint);
        cover.setAutoFillBackground(true);
        QPalette yellow = cover.palette();
        yellow.setColor(QPalette::Window, Qt::yellow);
        cover.setPalette(yellow);
        cover.setGeometry(100, 100, 100, 100);
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        QTRY_COMPARE(area.pixel({150, 150}), 0xffff00u);
        cover.hide();
        QTRY_COMPARE(area.pixel({150, 150}), 0xff0000u);

        QSignalSpy resized(area.view, &PictureView::resized);
        area.window.resize(600, 450);
        QTRY_COMPARE(area.view->size(), QSize(600, 450));
        QCOMPARE(resized.last().first().toSize(), QSize(600, 450));
        QTRY_COMPARE(area.pixel({590, 440}), 0xff0000u);
        QCOMPARE(shown.size(), 1); // the area's own frames are not reported
    }

    // The video panel, a sibling raised over the picture, still covers it.
    void videoPanelCoversThePicture()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server");
        Area area;
        QVERIFY(area.show());
        area.view->setPicture(filled(area.view->size(), Qt::red));
        area.presenter->present(1);
        QTRY_COMPARE(area.pixel({200, 150}), 0xff0000u);
        area.panel->show();
        QTRY_COMPARE(area.pixel({200, 150}), 0x0000ffu);
        area.panel->hide();
        QTRY_COMPARE(area.pixel({200, 150}), 0xff0000u);
    }

    // Real presses from the X server reach the native picture area: the left
    // one as a response with the server's time stamp, the right one as the
    // pop-up menu's request.
    void pressesReachTheArea()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server");
        Area area;
        QVERIFY(area.show());
        QCOMPARE(area.presenter->method(), Method::Present);
        QSignalSpy left(area.view, &PictureView::pressed);
        QSignalSpy right(area.view, &QWidget::customContextMenuRequested);
        const auto click = [](int button) {
            return QProcess::execute(QStringLiteral("xdotool"),
                                     {QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150"),
                                      QStringLiteral("click"), QString::number(button)});
        };
        QCOMPARE(click(1), 0);
        QVERIFY(left.wait(2000));
        const qint64 stamp = qint64(left.first().first().toULongLong());
        QVERIFY(qAbs(presentation::monotonicUs() / 1000 - stamp) < 2000);
        QCOMPARE(click(3), 0);
        QVERIFY(right.wait(2000));
        QCOMPARE(right.first().first().toPoint(), QPoint(200, 150));
    }
};
FLICKMARROW_TEST(TestX11Presenter)

#include "test_x11presenter.moc"
