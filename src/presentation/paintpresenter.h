#pragma once
#include "presentation/presenter.h"

#include <QPointer>
#include <QWidget>

namespace presentation {

// The fallback: repaints the area synchronously (Qt paints and flushes it
// to the window system) and takes the end of that as the onset. The picture
// reaches the screen later, at the next refresh at best; the log says so by
// naming the method.
class PaintPresenter : public Presenter {
    Q_OBJECT
public:
    explicit PaintPresenter(QWidget* area);
    Method method() const override { return Method::Paint; }
    void present(quint64 id) override;

private:
    QPointer<QWidget> area_;
};

// Microseconds of CLOCK_MONOTONIC now.
qint64 monotonicUs();

} // namespace presentation
