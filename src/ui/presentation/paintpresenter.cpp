// The fallback presenter: the end of a synchronous repaint and flush taken as the onset.
#include "presentation/paintpresenter.h"

#include <ctime>

namespace presentation {

qint64 monotonicUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

PaintPresenter::PaintPresenter(QWidget* area, std::function<qint64()> nowUs)
    : area_(area), nowUs_(std::move(nowUs))
{
}

void PaintPresenter::present(quint64 id)
{
    if (!area_ || !area_->isVisible()) {
        emit notPresented(id, QStringLiteral("the picture area is not on screen"));
        return;
    }
    area_->repaint();
    Onset onset;
    onset.method = Method::Paint;
    onset.monoUs = nowUs_();
    emit presented(id, onset);
}

} // namespace presentation
