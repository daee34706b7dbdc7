// From the moment a press has put the next picture (decoded ahead) into the
// picture area to the moment the presentation has been requested:
// `BM_PresentRequest` through X11 Present (the picture uploaded ahead by
// prepare(), so the request is one message to the X server), and
// `BM_PaintAndFlush` through today's synchronous repaint and flush. Both at
// a 1920 x 1080 area; run under Xvfb (QT_QPA_PLATFORM=xcb). The Present
// case also gives, as counters, how long after the request the frame was
// shown (the wait for the next refresh, which the onset now includes and
// paint and flush did not) and the cost of prepare() itself.
#include "benchmain.h"
#include "benchsupport.h"
#include "presentation/paintpresenter.h"
#include "presentation/presenter.h"
#include "presentation/presenters.h"
#include "presentation/pictureview.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

namespace {

QImage photo(QSize size, int seed)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x + seed * 40) & 0xff, (y + seed * 80) & 0xff, ((x ^ y) + seed) & 0xff);
    }
    return picture;
}

void presentation(benchmark::State& state, bool paint)
{
    if (paint)
        qputenv("FLICKMARROW_ONSET", "paint");
    else
        qunsetenv("FLICKMARROW_ONSET");
    PictureView view;
    view.setWindowFlag(Qt::FramelessWindowHint);
    view.setGeometry(0, 0, 1920, 1080);
    auto presenter = presentation::createPresenter(&view);
    if ((presenter->method() == presentation::Method::Paint) != paint) {
        state.SkipWithError("Present is not available on this display (run under Xvfb with QT_QPA_PLATFORM=xcb)");
        return;
    }
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    const QImage pictures[2] = {photo(view.size(), 1), photo(view.size(), 2)};
    QSignalSpy reports(presenter.get(), &presentation::Presenter::presented);
    QSignalSpy failures(presenter.get(), &presentation::Presenter::notPresented);
    std::vector<double> requestMs, frameWaitMs, prepareMs;
    quint64 id = 0;
    presenter->prepare(pictures[0]);
    for (auto _ : state) {
        view.setPicture(pictures[id % 2]);
        const qsizetype before = reports.size() + failures.size();
        const qint64 start = presentation::monotonicUs();
        presenter->present(id);
        const qint64 requested = presentation::monotonicUs();
        state.SetIterationTime(double(requested - start) / 1e6);
        requestMs.push_back(double(requested - start) / 1000.0);
        state.PauseTiming();
        QElapsedTimer prepared;
        prepared.start();
        presenter->prepare(pictures[(id + 1) % 2]);
        prepareMs.push_back(double(prepared.nsecsElapsed()) / 1e6);
        if (!QTest::qWaitFor([&] { return reports.size() + failures.size() > before; }, 2000)) {
            state.SkipWithError("no report within 2 s");
            return;
        }
        if (reports.size() > 0 && !paint)
            frameWaitMs.push_back(double(reports.last().at(1).value<presentation::Onset>().monoUs - start) / 1000.0);
        ++id;
        state.ResumeTiming();
    }
    state.counters["median_ms"] = percentile(requestMs, 0.5);
    state.counters["p99_ms"] = percentile(requestMs, 0.99);
    state.counters["not_presented"] = double(failures.size());
    if (!paint) {
        state.counters["onset_after_request_median_ms"] = percentile(frameWaitMs, 0.5);
        state.counters["prepare_median_ms"] = percentile(prepareMs, 0.5);
    }
}

// A full-screen switch: the area goes from a window's size (1280 x 720) to
// the screen's (1920 x 1080), and the picture fitted to the window must be
// drawn at the new size before anything of it reaches the screen.
// `BM_DrawAfterResize` draws the area as the first paint after the switch
// does now (the picture scaled fast); `BM_DrawAfterResizeSmooth` as it did
// before (a smooth scale first, then the draw). Process CPU time, since Qt's
// smooth scaling runs on its thread pool.
double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void drawAfterResize(benchmark::State& state, bool smooth)
{
    const QImage picture = photo(QSize(1280, 720), 3);
    PictureView view;
    view.resize(1920, 1080);
    QImage surface(view.size(), QImage::Format_RGB32);
    std::vector<double> ms;
    for (auto _ : state) {
        view.setPicture(picture);
        const double start = processCpuMs();
        QPainter painter(&surface);
        if (smooth) {
            const QImage scaled = picture.scaled(view.pictureRect().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(view.pictureRect().topLeft(), scaled);
        } else {
            view.drawArea(painter);
        }
        painter.end();
        const double spent = processCpuMs() - start;
        ms.push_back(spent);
        state.SetIterationTime(spent / 1e3);
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
}

void BM_DrawAfterResize(benchmark::State& state) { drawAfterResize(state, false); }
void BM_DrawAfterResizeSmooth(benchmark::State& state) { drawAfterResize(state, true); }

void BM_PresentRequest(benchmark::State& state) { presentation(state, false); }
void BM_PaintAndFlush(benchmark::State& state) { presentation(state, true); }

} // namespace

BENCHMARK(BM_PresentRequest)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintAndFlush)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawAfterResize)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawAfterResizeSmooth)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qRegisterMetaType<presentation::Onset>();
    return runBenchmarks(argc, argv);
}
