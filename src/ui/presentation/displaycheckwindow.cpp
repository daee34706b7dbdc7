// The "Check Display Timing..." window: frames presented, figures shown and saved.
#include "presentation/presenters.h"
#include "presentation/displaycheckwindow.h"

#include "common/atomicfile.h"
#include "presentation/pictureview.h"
#include "testrun/runlog.h"

#include <QDir>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace presentation {

namespace {
// The first frames (the first uploads of this size, the first reports) are
// shown but not counted.
constexpr quint64 kWarmUpFrames = 5;

// One of the two pictures the check alternates: the area in one shade, the
// top-left corner (where a photodiode goes) in the other.
QImage checkPicture(QSize size, bool light)
{
    // A view of size 0 by 0 still gives a 1 by 1 image, because a QPainter cannot paint on a null
    // one.
    QImage picture(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.fill(light ? QColor(224, 224, 224) : QColor(32, 32, 32));
    QPainter painter(&picture);
    // An eighth of the shorter side, but at least 16 pixels: 1920 by 1080 gives 135, and 100 by
    // 100 gives 16 instead of 12.
    const int side = std::max(16, std::min(size.width(), size.height()) / 8);
    // The corner swings the full range, white in the light picture and black in the dark one,
    // while the rest moves only between 224 and 32.
    painter.fillRect(0, 0, side, side, light ? Qt::white : Qt::black);
    return picture;
}
} // namespace

IntervalPlot::IntervalPlot(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(320, 140);
}

void IntervalPlot::setIntervals(const QList<double>& intervalsMs)
{
    intervals_ = intervalsMs;
    update();
}

void IntervalPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintIntervals(painter, rect(), intervals_, palette());
}

namespace {
// A tick step of 1, 2 or 5 times a power of ten, about `span / ticks`.
double tickStep(double span, int ticks)
{
    // `span` must be above zero for the logarithm. A span of 7 with 4 ticks gives rough 1.75 and
    // power 1, so factor 2 is the first to reach it and the step is 2.
    const double rough = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough)
            return factor * power;
    // Reached when rough lies above five times the power: 0.6 has power 0.1, 0.5 is too small, and
    // the step becomes 1.
    return 10 * power;
}
} // namespace

void paintIntervals(QPainter& painter, const QRect& area, const QList<double>& intervals, const QPalette& palette)
{
    painter.save();
    painter.fillRect(area, palette.color(QPalette::Base));
    const QFontMetricsF fm(painter.font());
    // Room above the frame for the mean's figure, clear of the series.
    const QRect frame = area.adjusted(56, int(std::ceil(fm.height())) + 2, -8, -22);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawRect(frame);
    // Without intervals only the background and the frame are drawn; the median, first and last
    // values below need at least one entry.
    if (intervals.isEmpty()) {
        painter.restore();
        return;
    }
    // A sorted copy serves the figures; the curve further down needs the intervals in the order
    // the frames came.
    QList<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / double(sorted.size());
    // A scale with some room, so that a steady series is a flat line rather
    // than noise blown up to the full height; a stall of the machine is cut
    // at the top instead of flattening everything else.
    const double top = std::min(std::max(sorted.last(), sorted.first() + 1.0) + 0.5, 4 * median + 1.0);
    // A steady 16.7 ms series runs from 16.2 to 18.2; one stall of 200 ms lifts the top only to 4
    // * 16.7 + 1 = 67.8. For intervals that are not negative, top stays above bottom, which the
    // division in y and the logarithm in tickStep rely on.
    const double bottom = std::max(0.0, sorted.first() - 0.5);
    const auto y = [&](double v) { return frame.bottom() - (v - bottom) / (top - bottom) * frame.height(); };
    // A single interval sits in the middle of the frame, which also avoids dividing by zero.
    const auto x = [&](qsizetype i) {
        return frame.left() + (intervals.size() > 1 ? double(i) / double(intervals.size() - 1) : 0.5) * frame.width();
    };
    // Ticks as many as the height has room for, with as many decimals as their step needs.
    const int ticks = std::clamp(int(frame.height() / (fm.height() * 1.5)), 2, 8);
    const double step = tickStep(top - bottom, ticks);
    // A step of 0.5 gives one decimal, 0.05 two, and 2 none. The 1e-9 keeps a rounding error in
    // the logarithm from adding a decimal to an exact power of ten.
    const int decimals = std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 3);
    // Starts at the first multiple of the step inside the scale: bottom 16.2 and step 0.5 give
    // 16.5. The small allowance at the end keeps a tick that falls on top despite the error summed
    // up by repeated adding.
    for (double v = std::ceil(bottom / step) * step; v <= top + step * 1e-6; v += step) {
        painter.drawLine(QPointF(frame.left() - 4, y(v)), QPointF(frame.left(), y(v)));
        painter.drawText(QRectF(area.left(), y(v) - fm.height() / 2, frame.left() - area.left() - 6, fm.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'f', decimals));
    }
    painter.drawText(QRect(frame.left(), frame.bottom() + 4, frame.width(), 16), Qt::AlignCenter,
                     QStringLiteral("frame interval (ms), frame by frame"));
    // Long stalls can push the mean off the scale: nine intervals of 10 ms and one of 1000 have a
    // mean of 109 but a top of 41. Line and figure are then both left out.
    if (mean <= top) {
        painter.save();
        painter.setPen(QPen(palette.color(QPalette::Text), 1, Qt::DashLine));
        painter.drawLine(QPointF(frame.left(), y(mean)), QPointF(frame.right(), y(mean)));
        painter.restore();
        const QString text = QStringLiteral("mean %1 ms").arg(mean, 0, 'f', 3);
        painter.drawText(QRectF(frame.left(), area.top(), frame.width(), frame.top() - area.top()),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("dashed line: ") + text);
    }
    QPainterPath path;
    for (qsizetype i = 0; i < intervals.size(); ++i) {
        // Values above the scale are drawn along its upper edge.
        const QPointF p(x(i), y(std::min(intervals[i], top)));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(QPalette::Highlight), 1.5));
    painter.drawPath(path);
    painter.restore();
}

// At least two frames, since an interval lies between two onsets. The warm-up frames come on top
// of `frames`.
DisplayCheckWindow::DisplayCheckWindow(const QString& folder, int frames, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(folder), frames_(std::max(2, frames))
{
    setWindowTitle(QStringLiteral("Check Display Timing"));
    setMinimumSize(640, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedLayout;
    layout->addLayout(pages_);

    view_ = new PictureView;
    view_->setObjectName(QStringLiteral("Image1"));
    // Page 0 is the picture area and page 1 the results; finish() switches by that index, so the
    // order of the two addWidget calls matters.
    pages_->addWidget(view_);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    results_ = new QLabel;
    results_->setObjectName(QStringLiteral("results"));
    results_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    results_->setWordWrap(true);
    plot_ = new IntervalPlot;
    close_ = new QPushButton(QStringLiteral("Close"));
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    column->addWidget(results_);
    column->addWidget(plot_, 1);
    column->addWidget(close_, 0, Qt::AlignRight);
    pages_->addWidget(page);

    presenter_ = createPresenter(view_);
    connect(presenter_.get(), &Presenter::presented, this, &DisplayCheckWindow::onPresented);
    connect(presenter_.get(), &Presenter::notPresented, this, &DisplayCheckWindow::onNotPresented);
    setting_.method = methodName(presenter_->method());
    setWindowState(Qt::WindowMaximized);
}

// Members are destroyed before the QWidget base deletes the child widgets, so the presenter goes
// before the view it was made for.
DisplayCheckWindow::~DisplayCheckWindow() = default;

void DisplayCheckWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once; the flag lets only the first time start a series.
    if (!started_) {
        started_ = true;
        QTimer::singleShot(0, this, &DisplayCheckWindow::startWhenExposed);
    }
}

void DisplayCheckWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void DisplayCheckWindow::startWhenExposed()
{
    // Frames presented before the window is on screen would not be shown.
    const QWindow* window = windowHandle();
    // Asks again every 10 ms. The view's size counts too, because the two pictures are made once,
    // at the size it has now.
    if (!window || !window->isExposed() || view_->size().isEmpty()) {
        QTimer::singleShot(10, this, &DisplayCheckWindow::startWhenExposed);
        return;
    }
    // Taken when the series begins, not when the window opens; finish() names the results file
    // after it.
    setting_.start = QDateTime::currentDateTime();
    setting_.compositor = compositorRunning();
    pictures_[0] = checkPicture(view_->size(), true);
    pictures_[1] = checkPicture(view_->size(), false);
    presentNext();
}

void DisplayCheckWindow::presentNext()
{
    if (finished_)
        return;
    // The id selects the picture, even for light and odd for dark, and also tells warm-up frames
    // (0 to 4) from counted ones.
    const quint64 id = next_++;
    view_->setPicture(pictures_[id % 2]);
    presenter_->present(id);
    // Must name the picture the next call will show, hence the same parity rule with id + 1.
    presenter_->prepare(pictures_[(id + 1) % 2]);
}

void DisplayCheckWindow::onPresented(quint64 id, const presentation::Onset& onset)
{
    // Warm-up frames leave no sample but still have to ask for the next frame, or the series would
    // stop here.
    if (id < kWarmUpFrames) {
        continueAfterReport();
        return;
    }
    displaycheck::Sample sample;
    sample.onsetUs = onset.monoUs;
    sample.frame = onset.frame;
    sample.framesMissed = onset.framesMissed;
    sample.announcedRefreshMs = onset.announcedRefreshMs;
    // Stored before continueAfterReport(), which reads the list's size to decide whether the
    // series is complete.
    samples_ << sample;
    continueAfterReport();
}

void DisplayCheckWindow::onNotPresented(quint64 id, const QString&)
{
    // Counted frames that failed also use up the total, so a series ends even if none of its
    // frames is shown.
    if (id >= kWarmUpFrames)
        ++notPresented_;
    continueAfterReport();
}

void DisplayCheckWindow::continueAfterReport()
{
    // 290 samples and 10 failures complete a series of 300. finish() runs from the event loop,
    // after the presenter's signal has returned.
    if (int(samples_.size()) + notPresented_ >= frames_) {
        QTimer::singleShot(0, this, &DisplayCheckWindow::finish);
        return;
    }
    // A method that reports at the frame is asked again at once: the next
    // frame is then the one targeted. Paint and flush reports before the
    // frame; it is paced at the screen's refresh instead.
    int wait = 0;
    if (presenter_->method() == Method::Paint) {
        // At 60 Hz the wait is 16.67 ms, rounded to 17. A reported rate of 1 or less is taken as
        // 60.
        const qreal hz = screen() ? screen()->refreshRate() : 60.0;
        wait = qRound(1000.0 / (hz > 1 ? hz : 60.0));
    }
    // Even a wait of 0 goes through the event loop, so present() is not called from within the
    // presenter's own report and calls do not nest.
    QTimer::singleShot(wait, this, &DisplayCheckWindow::presentNext);
}

void DisplayCheckWindow::finish()
{
    if (finished_)
        return;
    // Set first, so that a presentNext() still queued does nothing.
    finished_ = true;
    summary_ = displaycheck::summarize(samples_, notPresented_);
    plot_->setIntervals(summary_.intervalsMs);
    const QString path = QDir(folder_).filePath(displaycheck::fileName(setting_.start));
    // Either `written_` or `writeError_` is filled, whichever branch is taken, and resultText()
    // shows that one; the text is therefore set only after the attempt to save.
    if (folder_.isEmpty() || !QDir().mkpath(folder_))
        writeError_ = QStringLiteral("The results folder %1 could not be made; the figures were not saved.")
                          .arg(QDir::toNativeSeparators(folder_));
    else if (!atomicfile::write(path, displaycheck::csv(setting_, summary_, samples_)))
        writeError_ = QStringLiteral("%1 could not be written; the figures were not saved.")
                          .arg(QDir::toNativeSeparators(path));
    else
        written_ = path;
    results_->setText(resultText());
    pages_->setCurrentIndex(1);
    close_->setFocus();
    // Comes last, so a receiver finds the summary, the file name and the results page in place.
    emit checkFinished();
}

QString DisplayCheckWindow::resultText() const
{
    QString text = displaycheck::text(setting_, summary_);
    text += QLatin1Char('\n');
    text += written_.isEmpty() ? writeError_
                               : QStringLiteral("Saved as %1").arg(QDir::toNativeSeparators(written_));
    return text;
}

void openDisplayCheck(QWidget* parent)
{
    auto* check = new DisplayCheckWindow(runlog::defaultFolder(), 300, parent);
    // No pointer to the window is kept and show() returns at once, so closing it has to delete it;
    // otherwise it would stay until its parent goes.
    check->setAttribute(Qt::WA_DeleteOnClose);
    check->setWindowModality(Qt::ApplicationModal);
    check->show();
}

} // namespace presentation
