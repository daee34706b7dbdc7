// The display timing check's window and its plot of frame intervals.
#pragma once
#include "presentation/displaycheck.h"
#include "presentation/presenter.h"

#include <QImage>
#include <QWidget>

#include <memory>

class PictureView;
class QLabel;
class QPainter;
class QPalette;
class QPushButton;
class QStackedLayout;
class QTimer;

namespace presentation {

// A plot of the check's frame intervals, one point per interval.
class IntervalPlot : public QWidget {
    Q_OBJECT
public:
    explicit IntervalPlot(QWidget* parent = nullptr);
    void setIntervals(const QList<double>& intervalsMs);
    QSize sizeHint() const override { return {480, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> intervals_;
};

// The plot of frame intervals into `area`: the intervals frame by frame, a
// value axis with ticks and a dashed line at their mean.
void paintIntervals(QPainter& painter, const QRect& area, const QList<double>& intervalsMs, const QPalette& palette);

// Run > "Check Display Timing...": a window of the run window's kind (the
// same picture area and presenter, maximised) presents a series of frames,
// alternating two pictures, then shows the method, the refresh period, the
// frames missed, whether a compositor runs and a plot of the frame
// intervals, and writes the same figures to a file in `folder`.
class DisplayCheckWindow : public QWidget {
    Q_OBJECT
public:
    explicit DisplayCheckWindow(const QString& folder, int frames = 300, QWidget* parent = nullptr);
    ~DisplayCheckWindow() override;

    bool finished() const { return finished_; }
    const displaycheck::Summary& summary() const { return summary_; }
    QString resultText() const;
    // The file written, empty when it could not be.
    QString writtenFile() const { return written_; }
    PictureView* pictureArea() const { return view_; }
    Presenter* presenter() const { return presenter_.get(); }

signals:
    void checkFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startWhenExposed();
    void presentNext();
    void onPresented(quint64 id, const presentation::Onset& onset);
    void onNotPresented(quint64 id, const QString& reason);
    void continueAfterReport();
    void finish();

    QString folder_;
    int frames_;
    PictureView* view_ = nullptr;
    QLabel* results_ = nullptr;
    IntervalPlot* plot_ = nullptr;
    QPushButton* close_ = nullptr;
    QStackedLayout* pages_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
    QImage pictures_[2];
    quint64 next_ = 0;
    bool started_ = false;
    bool finished_ = false;
    int notPresented_ = 0;
    QList<displaycheck::Sample> samples_;
    displaycheck::Summary summary_;
    displaycheck::Setting setting_;
    QString written_;
    QString writeError_;
};

// Opens the check over `parent` (the main window); it closes and deletes
// itself.
void openDisplayCheck(QWidget* parent);

} // namespace presentation
