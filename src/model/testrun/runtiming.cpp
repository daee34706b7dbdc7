// A test run's timing: onsets, which press counts, and what each visit writes.
#include "testrun/runtiming.h"

#include "imagelist/listrules.h"
#include "pictures/filestamp.h"
#include "testrun/reactiontime.h"
#include "testrun/responses.h"
#include "testrun/runclock.h"

#include <utility>

namespace {
const char* const kSaveError = "Error saving time!";
// A picture gets two requests from its own method before paint and flush
// takes over.
constexpr int kPresentAttempts = 2;
} // namespace

RunTiming::RunTiming(runtiming::RecordTable& table, std::unique_ptr<RunClock> clock)
    : table_(table), clock_(std::move(clock))
{
}

RunTiming::~RunTiming() = default;

void RunTiming::setClock(std::unique_ptr<RunClock> clock)
{
    clock_ = std::move(clock);
}

void RunTiming::setPresenters(presentation::Presenter* presenter, presentation::Presenter* fallback)
{
    for (presentation::Presenter* old : {presenter_, fallback_})
        if (old)
            disconnect(old, nullptr, this, nullptr);
    presenter_ = presenter;
    fallback_ = fallback;
    for (presentation::Presenter* p : {presenter_, fallback_}) {
        if (!p)
            continue;
        connect(p, &presentation::Presenter::presented, this, &RunTiming::onPresented, Qt::UniqueConnection);
        connect(p, &presentation::Presenter::notPresented, this,
                [this](quint64 id, const QString&) { onNotPresented(id); });
        if (fallback_ == presenter_)
            break;
    }
    forgetPresentation();
}

QStringList RunTiming::recordNumbers(const QList<int>& rows) const
{
    QStringList numbers;
    for (int row : rows)
        numbers << table_.cell(0, row);
    return numbers;
}

void RunTiming::beginRun(const QString& listFileName, RunOrder order)
{
    order_ = std::move(order);
    waitingPresses_.clear();
    NotShownRecords.clear();
    MediaFailedRecords.clear();
    visit_.reset();
    row_ = -1;
    currentLoaded_ = false;
    forgetPresentation();
    stamps_.clear();
    // The run's times count from the millisecond it started in, so that each
    // whole-ms time is its µs time rounded down and a span of two of them is
    // the span the table's text gives.
    pressesFromMs_ = runclock::floorMs(clock_->monotonicUs());
    runStartUs_ = pressesFromMs_ * 1000;
    videoFromMs_ = pressesFromMs_;
    if (listener_)
        listener_->runStarted(clock_->dateTime(), listFileName);
}

void RunTiming::endRun()
{
    waitingPresses_.clear();
    visit_.reset();
    forgetPresentation();
    if (listener_)
        listener_->runEnded();
}

void RunTiming::forgetPresentation()
{
    awaiting_.reset();
    awaitsWindow_ = false;
    attempts_ = 0;
}

void RunTiming::beginVisit(int row)
{
    waitingPresses_.clear();
    currentLoaded_ = false;
    visit_.reset();
    forgetPresentation();
    row_ = row;
    const QString number = table_.cell(0, row);
    if (!IsNumber(number))
        return;
    runevents::Visit visit;
    visit.record = number;
    visit.row = row;
    visit.label = table_.cell(1, row);
    visit.file = resolvedPicturePath(table_.cell(2, row));
    visit.position = order_.position(row);
    visit.orderSeed = order_.seed();
    visit_ = visit;
}

void RunTiming::pictureLoaded(bool bufferHit, bool readyAhead)
{
    currentLoaded_ = true;
    if (visit_) {
        visit_->bufferHit = bufferHit;
        visit_->readyAhead = readyAhead;
    }
}

bool RunTiming::pictureOnScreen() const
{
    return currentLoaded_ && !covered_();
}

void RunTiming::pictureNotShown(runevents::Response response)
{
    currentLoaded_ = false;
    StartTime.reset();
    forgetPresentation();
    waitingPresses_.clear();
    if (!visit_)
        return;
    // An earlier run's time must not stand beside this run's.
    table_.setTime(row_, QString());
    NotShownRecords << row_;
    // A press made before this attempt was meant for an earlier picture.
    pressesFromMs_ = clock_->monotonicMs();
    endVisit(response, std::nullopt, QString());
}

void RunTiming::mediaNotPlayed()
{
    if (!visit_)
        return;
    MediaFailedRecords << row_;
    visit_->mediaFailed = true;
}

void RunTiming::present(bool areaOnScreen)
{
    // The clock waits for this picture's onset.
    StartTime.reset();
    forgetPresentation();
    if (covered_()) {
        // A video appeared over the picture; the picture is presented when
        // the video goes.
        videoFromMs_ = clock_->monotonicMs();
        return;
    }
    if (!areaOnScreen || !presenter_) {
        awaitsWindow_ = true;
        return;
    }
    request(presenter_);
}

void RunTiming::windowShown()
{
    if (!awaitsWindow_)
        return;
    present(true);
}

void RunTiming::request(presentation::Presenter* presenter)
{
    const quint64 id = ++lastId_;
    awaiting_ = id;
    ++attempts_;
    presenter->present(id);
}

void RunTiming::onPresented(quint64 id, const presentation::Onset& onset)
{
    if (awaiting_ != id)
        return;
    awaiting_.reset();
    takeOnset(onset);
}

void RunTiming::onNotPresented(quint64 id)
{
    if (awaiting_ != id)
        return;
    awaiting_.reset();
    // Not an onset: once more by the same method, then by paint and flush
    // (the log names the method of the onset taken).
    if (attempts_ < kPresentAttempts)
        request(presenter_);
    else if (attempts_ == kPresentAttempts && fallback_) {
        // The area may be drawn by the method alone (X11 Present): it must
        // be painted by the toolkit again before paint and flush can show
        // anything.
        presenter_->fallBackToPaint();
        request(fallback_);
    } else
        // Nothing put it on screen: the next time the area is painted it is
        // presented afresh.
        awaitsWindow_ = true;
}

void RunTiming::takeOnset(const presentation::Onset& onset)
{
    StartTime = clock_->timeOfDayAtUs(onset.monoUs);
    if (pictureOnScreen()) {
        pressesFromMs_ = runclock::floorMs(onset.monoUs);
        if (visit_) {
            visit_->onsetUs = onset.monoUs - runStartUs_;
            visit_->onsetMs = pressesFromMs_ - runStartUs_ / 1000;
            visit_->onset = onset;
            // Shown after all (after Restart, or once a video is gone).
            NotShownRecords.removeAll(row_);
            if (markers_)
                if (const std::optional<qint64> written = markers_->onset(*visit_))
                    visit_->markerUs = *written - runStartUs_;
        }
    }
    // The first press made since the onset is the response; those before it
    // were meant for the previous picture.
    const QList<Waiting> waiting = std::exchange(waitingPresses_, {});
    for (const Waiting& press : waiting) {
        if (press.made >= pressesFromMs_) {
            respond(press.made, press.key);
            break;
        }
    }
}

void RunTiming::press(quint64 stamp, const QString& key)
{
    const qint64 made = stamps_.moment(clock_->monotonicMs(), stamp);
    if (awaitsOnset()) {
        waitingPresses_ << Waiting{made, key};
        return;
    }
    // A press made before the picture appeared (it waited in the queue while
    // the picture was loaded) belongs to the previous picture.
    if (made < pressesFromMs_)
        return;
    respond(made, key);
}

bool RunTiming::videoPressCounts(quint64 stamp)
{
    return stamps_.moment(clock_->monotonicMs(), stamp) >= videoFromMs_;
}

void RunTiming::respond(qint64 pressMs, const QString& key)
{
    // Only a picture the subject saw gets a time.
    const QString text = pictureOnScreen() ? SaveReactionTime(pressMs) : QString();
    TimeSaved = true;
    if (visit_) {
        visit_->responseKey = key;
        visit_->correct = responses::correct(protocol_, visit_->label, key);
    }
    endVisit(runevents::Response::Press, pressMs, text);
    emit responded();
}

QString RunTiming::SaveReactionTime(qint64 responseMs)
{
    try {
        const double now = clock_->timeOfDayAt(responseMs);
        // Before the picture's onset there is no span to give.
        if (!StartTime)
            return {};
        const QString text = reactiontime::spanText(*StartTime, now);
        table_.setTime(row_, text);
        return text;
    } catch (...) {
        emit failed(QString::fromLatin1(kSaveError));
        return {};
    }
}

void RunTiming::restart()
{
    waitingPresses_.clear();
    forgetPresentation();
    endVisit(runevents::Response::Restart, clock_->monotonicMs(), QString());
}

void RunTiming::close(runevents::Response how)
{
    waitingPresses_.clear();
    forgetPresentation();
    // A picture still behind its video was never seen: no time from it.
    if (currentLoaded_ && covered_()) {
        pictureNotShown(how);
        return;
    }
    const qint64 closedMs = clock_->monotonicMs();
    QString text;
    if (!TimeSaved && pictureOnScreen())
        text = SaveReactionTime(closedMs);
    endVisit(how, closedMs, text);
}

void RunTiming::endVisit(runevents::Response response, std::optional<qint64> responseMs, const QString& reactionText)
{
    if (!visit_)
        return;
    runevents::Visit visit = *visit_;
    visit_.reset();
    visit.shown = pictureOnScreen() && visit.onsetMs;
    visit.response = response;
    visit.reactionText = reactionText;
    if (responseMs && visit.shown) {
        visit.responseMs = *responseMs - runStartUs_ / 1000;
        visit.responseUs = *responseMs * 1000 - runStartUs_;
    }
    if (!visit.shown) {
        visit.onsetMs.reset();
        visit.onsetUs.reset();
        visit.onset.reset();
    }
    if (markers_ && visit.shown && response == runevents::Response::Press && visit.responseUs)
        markers_->response(visit);
    if (listener_)
        listener_->visitEnded(visit);
}
