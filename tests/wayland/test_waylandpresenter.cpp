// Tests of presenting on Wayland: onsets are weston's presentation times, discards.
#include "presentation/displaycheckwindow.h"
#include "presentation/paintpresenter.h"
#include "presentation/presenter.h"
#include "presentation/presenters.h"
#ifdef FLICKMARROW_WAYLAND
#include "presentation/waylandpresenter.h"
#endif
#include "support/testmain.h"
#include "presentation/pictureview.h"
#include "westonsupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <map>

using namespace presentation;

namespace {

// One report from a presenter.
struct Report {
    quint64 id = 0;
    std::optional<Onset> onset;
    QString reason;
};

// A shown top-level window whose whole client area is a PictureView, and
// every report its presenter sends.
class PresentedWindow {
public:
    PresentedWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(320, 240);
    }
    void listen(Presenter& presenter)
    {
        QObject::connect(&presenter, &Presenter::presented, &window,
                         [this](quint64 id, const Onset& onset) { reports.push_back({id, onset, {}}); });
        QObject::connect(&presenter, &Presenter::notPresented, &window,
                         [this](quint64 id, const QString& reason) { reports.push_back({id, std::nullopt, reason}); });
    }
    // A picture that differs from the one before, so every repaint changes
    // the surface.
    void nextPicture()
    {
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(int(count_++ * 47 % 360), 200, 220));
        view->setPicture(picture);
    }
    QWidget window;
    PictureView* view = new PictureView;
    std::vector<Report> reports;

private:
    quint64 count_ = 0;
};

#ifdef FLICKMARROW_WAYLAND
// The onsets that no weston presentation lies within 1 ms of.
int unmatchedOnsets(const std::vector<Report>& reports)
{
    const std::vector<qint64> weston = westonRepaintsUs();
    int unmatched = 0;
    for (const Report& report : reports) {
        if (!report.onset)
            continue;
        const bool found = std::any_of(weston.begin(), weston.end(),
                                       [&](qint64 t) { return qAbs(t - report.onset->monoUs) <= 1000; });
        unmatched += found ? 0 : 1;
    }
    return unmatched;
}

#endif

} // namespace

// The Wayland method on a headless weston: its onsets are the compositor's
// presentation times, and a frame it discarded is no onset.
class TestWaylandPresenter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QString missing = westonMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY2(QGuiApplication::platformName().startsWith(QLatin1String("wayland")),
                 qPrintable(QGuiApplication::platformName()));
    }

    void createPresenterChooses_data()
    {
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<Method>("method");
        QTest::newRow("unset") << QByteArray() << Method::Wayland;
        QTest::newRow("wayland") << QByteArray("wayland") << Method::Wayland;
        QTest::newRow("paint") << QByteArray("paint") << Method::Paint;
    }
    void createPresenterChooses()
    {
        QFETCH(QByteArray, asked);
        QFETCH(Method, method);
        const QByteArray before = qgetenv("FLICKMARROW_ONSET");
        const auto restore = qScopeGuard([&] { qputenv("FLICKMARROW_ONSET", before); });
        qputenv("FLICKMARROW_ONSET", asked);
        PresentedWindow w;
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const std::unique_ptr<Presenter> presenter = createPresenter(w.view);
        QCOMPARE(presenter->method(), method);
        // And it presents: one report, an onset by that method.
        w.listen(*presenter);
        w.nextPicture();
        presenter->present(1);
        QTRY_COMPARE(w.reports.size(), size_t(1));
        QVERIFY2(w.reports[0].onset, qPrintable(w.reports[0].reason));
        QCOMPARE(w.reports[0].onset->method, method);
    }

#ifdef FLICKMARROW_WAYLAND
    // Pictures presented one after another, each once the last was
    // reported: every one gets an onset after its request, on
    // CLOCK_MONOTONIC, equal to weston's own presentation time within 1 ms.
    void onsetsAreTheCompositorsPresentationTimes()
    {
        PresentedWindow w;
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QString whyNot;
        const auto presenter = WaylandPresenter::create(w.view, &whyNot);
        QVERIFY2(presenter, qPrintable(whyNot));
        QCOMPARE(presenter->clock(), int(CLOCK_MONOTONIC_RAW));
        w.listen(*presenter);

        constexpr int pictures = 12;
        std::vector<qint64> requestUs;
        for (int i = 0; i < pictures; ++i) {
            w.nextPicture();
            requestUs.push_back(monotonicUs());
            presenter->present(quint64(i));
            QTRY_COMPARE_WITH_TIMEOUT(w.reports.size(), size_t(i + 1), 3000);
        }
        for (int i = 0; i < pictures; ++i) {
            const Report& report = w.reports[size_t(i)];
            QCOMPARE(report.id, quint64(i));
            QVERIFY2(report.onset, qPrintable(report.reason));
            QCOMPARE(report.onset->method, Method::Wayland);
            // weston's headless output vouches for no vertical blank and
            // counts no frames.
            QCOMPARE(report.onset->vsync, Vsync::No);
            QVERIFY(!report.onset->frame);
            QVERIFY(report.onset->announcedRefreshMs && *report.onset->announcedRefreshMs > 0);
            QVERIFY(report.onset->monoUs > requestUs[size_t(i)]);
            if (i > 0)
                QVERIFY(report.onset->monoUs > w.reports[size_t(i - 1)].onset->monoUs);
        }
        // weston writes its log as it goes; the last repaints may take a
        // moment to reach the file.
        QTRY_COMPARE_WITH_TIMEOUT(unmatchedOnsets(w.reports), 0, 5000);
    }

    // Pictures presented as a run presents them, each on its own: the
    // refresh period the onsets carry is measured, the step from a picture's
    // repaint to weston's next one (weston's headless output repaints at its
    // own pace, not at the 60 Hz it announces), and the announced period
    // stands beside it.
    void refreshPeriodIsMeasured()
    {
        PresentedWindow w;
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const auto presenter = WaylandPresenter::create(w.view);
        QVERIFY(presenter);
        w.listen(*presenter);
        QVERIFY(!presenter->refreshMs());

        constexpr int pictures = 6;
        std::vector<qint64> onsetsUs;
        for (int i = 0; i < pictures; ++i) {
            w.nextPicture();
            presenter->present(quint64(i));
            QTRY_COMPARE_WITH_TIMEOUT(w.reports.size(), size_t(i + 1), 3000);
            const Report& report = w.reports.back();
            QVERIFY2(report.onset, qPrintable(report.reason));
            QVERIFY(report.onset->announcedRefreshMs);
            // Nothing measured before the first picture; the frames after it
            // are, before a subject could answer it.
            QCOMPARE(report.onset->refreshMs.has_value(), i > 0);
            if (i == 0)
                QTRY_VERIFY_WITH_TIMEOUT(presenter->refreshMs(), 5000);
            onsetsUs.push_back(report.onset->monoUs);
            // The next picture once the frame after this one was shown.
            QTRY_VERIFY_WITH_TIMEOUT(westonStepAfter(westonRepaintsUs(), onsetsUs.back()), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(westonMedianStepMs(onsetsUs), 5000);
        const double weston = *westonMedianStepMs(onsetsUs);
        const double shortest = double(westonStepsAfter(onsetsUs)->front()) / 1000.0;
        QVERIFY(presenter->refreshMs());
        // weston's repaint timer comes late now and then on a busy machine,
        // which spreads its steps: the period measured lies between its
        // shortest and its middle step, not at the announced period, which
        // is what the log gave before.
        const double measured = *presenter->refreshMs();
        QVERIFY2(measured >= shortest - 1.0 && measured <= weston + std::max(2.0, 0.15 * weston),
                 qPrintable(QStringLiteral("measured %1 ms, weston's steps %2 (shortest) to %3 ms (middle), announced %4 ms")
                                .arg(measured)
                                .arg(shortest)
                                .arg(weston)
                                .arg(*w.reports.back().onset->announcedRefreshMs)));
    }

    // The display check on weston: the period it measures is weston's own
    // repaint step, and the period weston announces stands beside it.
    void displayCheckGivesMeasuredAndAnnounced()
    {
        QTemporaryDir dir;
        DisplayCheckWindow check(dir.path(), 40);
        QSignalSpy done(&check, &DisplayCheckWindow::checkFinished);
        check.show();
        QVERIFY(done.wait(20'000));
        const displaycheck::Summary& s = check.summary();
        QVERIFY(s.refreshMeanMs && s.announcedRefreshMs);
        QVERIFY2(check.resultText().contains(
                     QStringLiteral(", announced %1 ms").arg(*s.announcedRefreshMs, 0, 'f', 3)),
                 qPrintable(check.resultText()));
        // weston's steps over the check's frames: every frame of the check
        // is presented as soon as the one before was reported.
        std::vector<qint64> repaints;
        QTRY_VERIFY_WITH_TIMEOUT((repaints = westonRepaintsUs()).size() >= 40, 5000);
        std::vector<qint64> steps;
        for (size_t i = repaints.size() - 30; i < repaints.size(); ++i)
            steps.push_back(repaints[i] - repaints[i - 1]);
        std::sort(steps.begin(), steps.end());
        const double weston = double(steps[steps.size() / 2]) / 1000.0;
        QVERIFY2(qAbs(*s.refreshMeanMs - weston) <= std::max(2.0, 0.15 * weston),
                 qPrintable(QStringLiteral("check %1 ms, weston %2 ms").arg(*s.refreshMeanMs).arg(weston)));
    }

    // Two presents faster than weston repaints: the first commit is
    // replaced before it is shown, and its feedback says "discarded". That
    // picture gets no onset; the one that replaced it does. (A pair may fall
    // either side of a repaint, so a few pairs are tried.)
    void discardedFrameIsNoOnset()
    {
        PresentedWindow w;
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const auto presenter = WaylandPresenter::create(w.view);
        QVERIFY(presenter);
        w.listen(*presenter);

        bool discarded = false;
        quint64 id = 0;
        for (int pair = 0; pair < 10 && !discarded; ++pair) {
            w.nextPicture();
            presenter->present(id++);
            w.nextPicture();
            presenter->present(id++);
            QTRY_COMPARE_WITH_TIMEOUT(w.reports.size(), size_t(id), 3000);
            const Report& first = w.reports[size_t(id - 2)];
            const Report& second = w.reports[size_t(id - 1)];
            QCOMPARE(second.id, id - 1);
            QVERIFY2(second.onset, qPrintable(second.reason));
            if (!first.onset) {
                QCOMPARE(first.id, id - 2);
                QCOMPARE(first.reason, QStringLiteral("the compositor discarded the frame"));
                discarded = true;
            }
        }
        QVERIFY(discarded);
        // Exactly one report per present, and every onset is a frame weston
        // really presented.
        std::map<quint64, int> perId;
        for (const Report& report : w.reports)
            ++perId[report.id];
        QCOMPARE(perId.size(), size_t(id));
        for (const auto& [reported, count] : perId)
            QCOMPARE(count, 1);
        QTRY_COMPARE_WITH_TIMEOUT(unmatchedOnsets(w.reports), 0, 5000);
    }

    // A picture area that is not on screen commits nothing: the present is
    // refused at once, and no feedback is left waiting to be answered by a
    // later commit that shows another picture. Hidden and shown again (as
    // the run window is between runs), the window has a new surface, and
    // its pictures are presented on that one.
    void presentsOnlyWhileOnScreen()
    {
        PresentedWindow w;
        const auto presenter = WaylandPresenter::create(w.view);
        QVERIFY(presenter);
        w.listen(*presenter);
        const auto presentNext = [&](quint64 id) {
            w.nextPicture();
            presenter->present(id);
        };
        presentNext(1);
        QCOMPARE(w.reports.size(), size_t(1));
        QVERIFY(!w.reports[0].onset);

        for (quint64 id : {2, 4}) {
            w.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w.window));
            presentNext(id);
            QTRY_COMPARE(w.reports.size(), size_t(id));
            QCOMPARE(w.reports.back().id, id);
            QVERIFY2(w.reports.back().onset, qPrintable(w.reports.back().reason));
            w.window.hide();
            presentNext(id + 1);
            QCOMPARE(w.reports.size(), size_t(id + 1));
            QCOMPARE(w.reports.back().id, id + 1);
            QVERIFY(!w.reports.back().onset);
        }
        // A feedback left waiting for a refused present would have been
        // answered by a later commit: the next present's report comes next.
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        presentNext(6);
        QTRY_COMPARE(w.reports.size(), size_t(6));
        QCOMPARE(w.reports.back().id, quint64(6));
        QVERIFY(w.reports.back().onset);
        QTRY_COMPARE_WITH_TIMEOUT(unmatchedOnsets(w.reports), 0, 5000);
    }
#endif
};
FLICKMARROW_TEST(TestWaylandPresenter)

#include "test_waylandpresenter.moc"
