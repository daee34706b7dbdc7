// The fallback presenter: the end of a synchronous repaint and flush taken as the onset.
#pragma once
#include "presentation/presenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace presentation {

// Microseconds of CLOCK_MONOTONIC now.
qint64 monotonicUs();

// The fallback: repaints the area synchronously (Qt paints and flushes it
// to the window system) and takes the end of that as the onset. The picture
// reaches the screen later, at the next refresh at best; the log says so by
// naming the method.
class PaintPresenter : public Presenter {
    Q_OBJECT
public:
    // `nowUs` reads the onset's clock (CLOCK_MONOTONIC microseconds); a run
    // window hands in its run clock, so that paint onsets and presses are
    // read on one clock.
    explicit PaintPresenter(QWidget* area, std::function<qint64()> nowUs = monotonicUs);
    Method method() const override { return Method::Paint; }
    void present(quint64 id) override;

private:
    QPointer<QWidget> area_;
    std::function<qint64()> nowUs_;
};

} // namespace presentation
