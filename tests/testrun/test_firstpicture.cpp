// A run's first picture presented only once the window has its final
// geometry and the picture is fitted to it: its onset frame shows it as the
// subject sees it.
#include "presentation/pictureview.h"
#include "presentation/presenter.h"
#include "presentation/presenters.h"
#include "runfixture.h"
#include "support/testmain.h"
#include "testrun/runclock.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <memory>

using presentation::Method;
using presentation::Onset;

namespace {

// Notes, at each presentation, the window's frame, the picture area and what
// the area draws then.
class GeometryPresenter : public presentation::Presenter {
public:
    Method method() const override { return Method::Present; }
    void present(quint64 id) override
    {
        ids << id;
        PictureView* view = RunForm->Image1;
        frames << RunForm->frameGeometry().size();
        QImage drawn(view->size(), QImage::Format_RGB32);
        QPainter painter(&drawn);
        smooth << view->drawArea(painter);
        painter.end();
        shots << drawn;
        pictures << view->picture().size();
    }
    QList<quint64> ids;
    QList<QSize> frames;
    QList<QImage> shots;
    QList<QSize> pictures;
    QList<bool> smooth;
};

// `shot` is `color` fitted into its size with the aspect of `picture`, on
// the area's background: inside at the centre and next to each corner of the
// fitted place, background just outside it.
QString fillsArea(const QImage& shot, QSize picture, QColor color, QColor background)
{
    const QRect fitted = fitRect(picture, shot.size());
    if (fitted.isEmpty())
        return QStringLiteral("nothing fitted into %1x%2").arg(shot.width()).arg(shot.height());
    const QRect inside = fitted.adjusted(2, 2, -2, -2);
    for (const QPoint at : {fitted.center(), inside.topLeft(), inside.topRight(), inside.bottomLeft(),
                            inside.bottomRight()})
        if (!nearColor(shot.pixelColor(at), color))
            return QStringLiteral("%1 at (%2,%3) of %4x%5, not the picture's %6")
                .arg(shot.pixelColor(at).name())
                .arg(at.x())
                .arg(at.y())
                .arg(shot.width())
                .arg(shot.height())
                .arg(color.name());
    QList<QPoint> outside;
    if (fitted.left() > 2)
        outside << QPoint(fitted.left() - 2, fitted.center().y()) << QPoint(fitted.right() + 2, fitted.center().y());
    if (fitted.top() > 2)
        outside << QPoint(fitted.center().x(), fitted.top() - 2) << QPoint(fitted.center().x(), fitted.bottom() + 2);
    for (const QPoint at : outside)
        if (!nearColor(shot.pixelColor(at), background))
            return QStringLiteral("%1 at (%2,%3) outside the picture").arg(shot.pixelColor(at).name()).arg(at.x()).arg(at.y());
    return {};
}

} // namespace

class TestFirstPicture : public QObject {
    Q_OBJECT
private slots:
    // The window opens at its first size, as under a window manager that
    // maximises it a moment later: the first picture is presented once the
    // window has the size it asked for, or the size a window manager gave
    // it instead, or after a while the size it has (no window manager).
    // Until then the area shows its background alone.
    void presentedAtTheFinalGeometry_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::newRow("maximises") << QStringLiteral("maximises");
        QTest::newRow("gives a size of its own") << QStringLiteral("own size");
        QTest::newRow("none") << QStringLiteral("none");
    }
    void presentedAtTheFinalGeometry()
    {
        QFETCH(QString, manager);
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red, {400, 300}), run.picture("b.bmp", Qt::blue, {400, 300})});
        TRunForm& form = run.form();
        auto owned = std::make_unique<GeometryPresenter>();
        GeometryPresenter* presenter = owned.get();
        form.setPresenter(std::move(owned));
        form.setWindowState(Qt::WindowNoState);
        form.resize(640, 480);
        // Only the window system moves on here, however slow the machine.
        if (manager != u"none")
            form.setGeometryWait(60'000);
        const QSize available = form.screen()->availableGeometry().size();
        const QSize own(700, 520);
        run.onRun([&](TRunForm& f) {
            if (manager != u"none") {
                QCOMPARE(run.shownColor(), f.Image1->areaBackground());
                QVERIFY(presenter->ids.isEmpty());
                if (manager == u"maximises")
                    f.setWindowState(Qt::WindowMaximized);
                else
                    f.resize(own);
            }
            QTRY_COMPARE(presenter->ids.size(), 1);
            if (manager == u"maximises")
                QCOMPARE(f.frameGeometry().size(), available);
            else
                QCOMPARE(f.size(), manager == u"none" ? QSize(640, 480) : own);
            QCOMPARE(presenter->frames[0], f.frameGeometry().size());
            QCOMPARE(presenter->shots[0].size(), f.Image1->size());
            // Drawn from the picture refitted to the area, not scaled on the way.
            QVERIFY(presenter->smooth[0]);
            QCOMPARE(presenter->pictures[0], fitRect({400, 300}, f.Image1->size()).size());
            const QString wrong = fillsArea(presenter->shots[0], {400, 300}, Qt::red, f.Image1->areaBackground());
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            // Later records come at their press as before.
            presenter->presented(presenter->ids[0], Onset{});
            run.press();
            QCOMPARE(presenter->ids.size(), 2);
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
    }
};
FLICKMARROW_TEST(TestFirstPicture)

// On a real X server through X11 Present, under a window manager that
// maximises the window after it maps (FLICKMARROW_WINDOW_MANAGER=openbox) or
// none (=none): when the first onset is reported, the window's pixels show
// the picture filling the area at its final size.
class TestFirstPictureOnX11 : public QObject {
    Q_OBJECT
private slots:
    void onsetFrameAtTheFinalSize()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server");
        const bool managed = qEnvironmentVariable("FLICKMARROW_WINDOW_MANAGER") != u"none";
        QCOMPARE(presentation::windowManagerRunning(), std::optional<bool>(managed));
        RunFixture run;
        run.form().setClock(std::make_unique<SteadyRunClock>());
        run.clock = nullptr;
        run.records({run.picture("a.bmp", Qt::red, {640, 480}), run.picture("b.bmp", Qt::blue, {640, 480})});
        TRunForm& form = run.form();
        QCOMPARE(form.presenter().method(), Method::Present);
        const QSize available = form.screen()->availableGeometry().size();
        QImage shot;
        QSize frame;
        QSize area;
        connect(&form.presenter(), &presentation::Presenter::presented, this, [&] {
            if (!shot.isNull())
                return;
            PictureView* view = RunForm->Image1;
            frame = RunForm->frameGeometry().size();
            area = view->size();
            shot = view->screen()->grabWindow(view->winId()).toImage();
        });
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY_WITH_TIMEOUT(!shot.isNull(), 5000);
            f.End2->trigger();
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        // A window manager maximised it: the area is not the first one.
        QCOMPARE(frame, managed ? available : QSize(640, 480));
        QCOMPARE(shot.size(), area);
        const QString wrong = fillsArea(shot, {640, 480}, Qt::red, form.Image1->areaBackground());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};
FLICKMARROW_TEST(TestFirstPictureOnX11)

#include "test_firstpicture.moc"
