// What onsets taken at paint and flush get wrong on a Wayland compositor:
// per picture, the presented time that the compositor reports minus the end
// of the synchronous repaint (today's paint-and-flush onset). Every reaction
// time taken from the paint-and-flush onset is too long by this much.
// Needs a Wayland session: run it under tests/support/weston.sh.
#include "benchmain.h"
#include "benchsupport.h"
#include "presentation/paintpresenter.h"
#ifdef FLICKMARROW_WAYLAND
#include "presentation/waylandpresenter.h"
#endif
#include "presentation/pictureview.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

#ifdef FLICKMARROW_WAYLAND
using namespace presentation;

// paintToPresented/pace_ms:P: 200 pictures (1024 x 600, each a new colour),
// one every P ms, the event loop running in between as in a run.
void paintToPresented(benchmark::State& state)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        state.SkipWithError("needs a Wayland session (tests/support/weston.sh)");
        return;
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new PictureView;
    layout->addWidget(view);
    window.resize(1024, 600);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    QString whyNot;
    const auto presenter = WaylandPresenter::create(view, &whyNot);
    if (!presenter) {
        state.SkipWithError(qPrintable(whyNot));
        return;
    }
    std::optional<qint64> presentedUs;
    bool reported = false;
    QObject::connect(presenter.get(), &Presenter::presented, [&](quint64, const Onset& onset) {
        presentedUs = onset.monoUs;
        reported = true;
    });
    QObject::connect(presenter.get(), &Presenter::notPresented, [&](quint64, const QString&) { reported = true; });

    const int paceMs = int(state.range(0));
    constexpr int pictures = 200;
    std::vector<QImage> images;
    for (int i = 0; i < 8; ++i) {
        QImage image(1024, 600, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 45, 180, 200));
        images.push_back(image);
    }
    for (auto _ : state) {
        std::vector<double> errorsMs;
        int discarded = 0;
        for (int i = 0; i < pictures; ++i) {
            QElapsedTimer pace;
            pace.start();
            view->setPicture(images[size_t(i) % images.size()]);
            presentedUs.reset();
            reported = false;
            presenter->present(quint64(i));
            const qint64 paintEndUs = monotonicUs();
            while (!reported)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (presentedUs)
                errorsMs.push_back(double(*presentedUs - paintEndUs) / 1000.0);
            else
                ++discarded;
            while (pace.elapsed() < paceMs)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        }
        if (errorsMs.empty()) {
            state.SkipWithError("no picture was presented");
            return;
        }
        state.counters["median_ms"] = percentile(errorsMs, 0.5);
        state.counters["p99_ms"] = percentile(errorsMs, 0.99);
        state.counters["min_ms"] = percentile(errorsMs, 0.0);
        state.counters["max_ms"] = percentile(errorsMs, 1.0);
        state.counters["not_presented"] = discarded;
    }
}
BENCHMARK(paintToPresented)->ArgName("pace_ms")->Arg(100)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond);
#endif

} // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
