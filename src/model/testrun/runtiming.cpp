// A test run's timing: onsets, which press counts, and what each visit writes.
#include "testrun/runtiming.h"

#include "imagelist/listrules.h"
#include "pictures/filestamp.h"
#include "pictures/stepaside.h"
#include "testrun/reactiontime.h"
#include "testrun/responses.h"
#include "testrun/runclock.h"
#include "testrun/runorder.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {
const char* const kSaveError = "Error saving time!";
// A picture gets two requests from its own method before paint and flush
// takes over.
constexpr int kPresentAttempts = 2;
// A presentation aimed at a frame is sent this many frames before it, so
// that a timer late on a busy machine (its thread waiting for a core behind
// the decoding ahead) still makes it, and one early does not show it sooner.
constexpr double kAimLeadFrames = 3.0;
// How long after a frame a commit aimed at the next one is sent: past the
// frame's own repaint, well before the next one's.
constexpr double kCommitAfterFrameMs = 2.0;
// How long after a response window's end its timeout waits for a response
// made in time whose event is still on its way.
constexpr int kWindowSlackMs = 20;
// A frame is never taken as longer than this (24 Hz) or shorter than this
// (500 Hz).
constexpr double kLongestFrameMs = 42.0;
constexpr double kShortestFrameMs = 2.0;
// Frames between two onsets that a span is counted in frames by: a second
// at 60 Hz, over which a stamp a few ms off (a busy server's) moves the
// period too little to miscount a gap.
constexpr quint64 kCountingBaseFrames = 60;

QTimer* preciseTimer(QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    return timer;
}
} // namespace

RunTiming::RunTiming(runtiming::RecordTable& table, std::unique_ptr<RunClock> clock)
    : table_(table), clock_(std::move(clock)), gapTimer_(preciseTimer(this)), pictureTimer_(preciseTimer(this)),
      windowTimer_(preciseTimer(this))
{
    connect(gapTimer_, &QTimer::timeout, this, &RunTiming::gapOver);
    connect(pictureTimer_, &QTimer::timeout, this, &RunTiming::pictureTimeUp);
    connect(windowTimer_, &QTimer::timeout, this, &RunTiming::responseWindowPassed);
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
    TimedOutRecords.clear();
    firstCounted_.reset();
    commitFramesLate_ = 0.0;
    visit_.reset();
    phase_ = Phase::Picture;
    instructionsDue_ = !protocol_.instructions.trimmed().isEmpty();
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
    phase_ = Phase::Picture;
    show(runtiming::Screen::Picture);
    if (listener_)
        listener_->runEnded();
}

void RunTiming::forgetPresentation()
{
    awaiting_.reset();
    awaitsWindow_ = false;
    attempts_ = 0;
    screenAwaiting_.reset();
    pictureFrame_.reset();
    gapOnset_.reset();
    stopTimers();
    // A picture waiting for its gap or instructions waits no longer; a
    // visit that begins anew begins with them again.
    if (phase_ == Phase::Gap)
        phase_ = Phase::Picture;
}

void RunTiming::stopTimers()
{
    gapTimer_->stop();
    pictureTimer_->stop();
    windowTimer_->stop();
    pictureOnset_.reset();
}

void RunTiming::show(runtiming::Screen screen)
{
    if (showScreen_)
        showScreen_(screen);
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
    if (instructionsDue_) {
        // Not timed: the first response only takes them away.
        phase_ = Phase::Instructions;
        show(runtiming::Screen::Instructions);
        requestScreen(ScreenFor::Instructions);
        return;
    }
    if (protocol_.gap != protocol::Gap::None && visit_) {
        beginGap();
        return;
    }
    presentPicture();
}

void RunTiming::presentPicture()
{
    phase_ = Phase::Picture;
    show(runtiming::Screen::Picture);
    request(presenter_);
}

void RunTiming::beginGap()
{
    phase_ = Phase::Gap;
    const int position = visit_->position > 0 ? visit_->position : visit_->row;
    visit_->gapDrawnMs = runorder::gapMs(protocol_, seed_, position);
    show(protocol_.gap == protocol::Gap::Fixation ? runtiming::Screen::Fixation : runtiming::Screen::Blank);
    requestScreen(ScreenFor::Gap);
}

void RunTiming::gapPresented(const presentation::Onset& onset)
{
    gapOnset_ = onset;
    startAt(gapTimer_, fireUs(onset, visit_ ? visit_->gapDrawnMs : 0));
}

void RunTiming::gapOver()
{
    if (phase_ != Phase::Gap)
        return;
    if (gapOnset_ && visit_ && notYet(gapTimer_, *gapOnset_, visit_->gapDrawnMs))
        return;
    if (gapOnset_ && visit_) {
        pictureFrame_ = frameAfter(*gapOnset_, visit_->gapDrawnMs);
        if (!pictureFrame_)
            holdUntilNearest(*gapOnset_, visit_->gapDrawnMs);
    }
    phase_ = Phase::Picture;
    show(runtiming::Screen::Picture);
    request(presenter_);
}

void RunTiming::startAt(QTimer* timer, qint64 fireUs)
{
    timer->start(int(std::max<qint64>(0, (fireUs - clock_->monotonicUs()) / 1000)));
}

std::optional<double> RunTiming::period(const presentation::Onset& from) const
{
    std::optional<double> ms = presenter_ ? presenter_->refreshMs() : std::nullopt;
    if (!ms)
        ms = from.refreshMs;
    if (ms && *ms > 0.0)
        return ms;
    return std::nullopt;
}

qint64 RunTiming::fireUs(const presentation::Onset& from, double ms) const
{
    double lead = 0.0;
    // Without a period yet, the longest frame: early rather than late, and
    // the moment is worked out again when the timer fires.
    const std::optional<double> known = period(from);
    const bool paint = !presenter_ || presenter_->method() == presentation::Method::Paint;
    const double frame = known ? std::min(*known, kLongestFrameMs) : paint ? 0.0
                                                                           : kLongestFrameMs;
    if (presenter_ && presenter_->aimsAtFrames() && from.frame) {
        // Early enough that a timer a little late still makes the frame
        // aimed at; where no frame can be aimed at when it fires, what is
        // sent shows at the next frame, within a frame of the end.
        lead = kAimLeadFrames * std::clamp(countingPeriod(from).value_or(frame), 0.0, kLongestFrameMs);
    } else if (presenter_ && presenter_->method() == presentation::Method::Wayland && frame > 0.0) {
        // A compositor shows a commit at the first repaint after it, and
        // begins a repaint some ms before its frame: committed just after
        // the frame before the one nearest the end, it makes that one.
        const double frames = std::max(1.0, std::round(ms / frame));
        // A compositor that takes longer (its repaint begins earlier, or it
        // shows a commit a frame later) gets the commit as many frames
        // earlier as the last gap came late.
        const double before = std::min(frames, 1.0 + commitFramesLate_);
        return from.monoUs + qint64(((frames - before) * frame + kCommitAfterFrameMs) * 1000.0);
    }
    return from.monoUs + qint64((ms - lead) * 1000.0);
}

std::optional<double> RunTiming::countingPeriod(const presentation::Onset& from) const
{
    std::optional<double> ms;
    if (firstCounted_ && from.frame && *from.frame >= *firstCounted_->frame + kCountingBaseFrames)
        ms = double(from.monoUs - firstCounted_->monoUs) / 1000.0 / double(*from.frame - *firstCounted_->frame);
    else if (presenter_)
        // Before the run's own onsets lie far enough apart: the display's
        // frames reported over a span as long.
        ms = presenter_->spanRefreshMs();
    // A counter that jumped (the window went to another display) gives no
    // period of any display.
    if (!ms || *ms < kShortestFrameMs || *ms > kLongestFrameMs)
        return std::nullopt;
    return ms;
}

void RunTiming::noteFrame(const presentation::Onset& onset)
{
    if (onset.frame && !firstCounted_)
        firstCounted_ = onset;
}

std::optional<quint64> RunTiming::frameAfter(const presentation::Onset& from, double ms) const
{
    const std::optional<double> frame = countingPeriod(from);
    if (!presenter_ || !presenter_->aimsAtFrames() || !from.frame || !frame)
        return std::nullopt;
    // Counted in frames: a 500 ms gap at 60 Hz is 30 frames.
    const qint64 frames = std::max<qint64>(1, std::llround(ms / *frame));
    // The frame aimed at must lie just ahead of now; a count that puts it
    // much later (a period misjudged) would hold the picture back.
    const double ahead = (double(from.monoUs) + double(frames) * *frame * 1000.0 - double(clock_->monotonicUs())) / (*frame * 1000.0);
    if (ahead > kAimLeadFrames + 2.0)
        return std::nullopt;
    return *from.frame + quint64(frames);
}

void RunTiming::requestScreen(ScreenFor what, std::optional<quint64> frame)
{
    const quint64 id = ++lastId_;
    screenAwaiting_ = id;
    screenFor_ = what;
    if (frame)
        presenter_->presentForFrame(id, *frame);
    else
        presenter_->present(id);
}

void RunTiming::screenPresented(const presentation::Onset& onset)
{
    switch (screenFor_) {
    case ScreenFor::Instructions:
        break;
    case ScreenFor::Gap:
        if (phase_ == Phase::Gap)
            gapPresented(onset);
        break;
    case ScreenFor::Offset:
        if (visit_ && visit_->onsetUs)
            visit_->offsetUs = onset.monoUs - runStartUs_;
        break;
    }
}

void RunTiming::startPictureTimers(const presentation::Onset& onset)
{
    pictureOnset_ = onset;
    if (protocol_.pictureMs > 0)
        startAt(pictureTimer_, fireUs(onset, protocol_.pictureMs));
    if (protocol_.responseWindowMs > 0)
        // A little after the window's end, so that a response made before
        // it, still on its way through the event queue, is taken first.
        startAt(windowTimer_, onset.monoUs + qint64(protocol_.responseWindowMs + kWindowSlackMs) * 1000);
}

void RunTiming::pictureTimeUp()
{
    if (!visit_ || phase_ != Phase::Picture || awaitsOnset() || !pictureOnset_)
        return;
    // The gap's background replaces the picture; the response is still
    // awaited and timed from the picture's onset.
    if (notYet(pictureTimer_, *pictureOnset_, protocol_.pictureMs))
        return;
    const std::optional<quint64> frame = frameAfter(*pictureOnset_, protocol_.pictureMs);
    if (!frame)
        holdUntilNearest(*pictureOnset_, protocol_.pictureMs);
    show(runtiming::Screen::Blank);
    requestScreen(ScreenFor::Offset, frame);
}

void RunTiming::learnCommitDelay(const presentation::Onset& onset)
{
    const std::optional<double> frame = period(onset);
    if (!presenter_ || presenter_->method() != presentation::Method::Wayland || !frame || !visit_)
        return;
    // Frames between the one nearest the gap's end and the one that showed
    // the picture, counted on top of those it already came late by.
    const double aimed = std::max(1.0, std::round(visit_->gapDrawnMs / *frame)) * *frame;
    const double late = std::round((double(*visit_->gapUs) / 1000.0 - aimed) / *frame);
    commitFramesLate_ = std::clamp(commitFramesLate_ + late, 0.0, 3.0);
}

bool RunTiming::notYet(QTimer* timer, const presentation::Onset& from, double ms)
{
    if (!presenter_ || presenter_->aimsAtFrames())
        return false;
    const qint64 dueUs = fireUs(from, ms);
    if (dueUs - clock_->monotonicUs() <= 1000)
        return false;
    startAt(timer, dueUs);
    return true;
}

void RunTiming::holdUntilNearest(const presentation::Onset& from, double ms)
{
    if (!presenter_ || !presenter_->aimsAtFrames())
        return;
    // Sent at once it shows at the next frame: half a frame before the end,
    // so that it lands on the frame nearest the end. The timer fired three frames
    // early; the rest is waited here, in short sleeps, so that a
    // busy event loop cannot make it late (nothing else is due in a gap:
    // presses carry their own stamps). At most the lead, whatever the clock
    // says.
    const qint64 atUs = from.monoUs + qint64((ms - std::min(period(from).value_or(0.0), kLongestFrameMs) / 2.0) * 1000.0);
    const qint64 leftUs = atUs - clock_->monotonicUs();
    if (leftUs <= 0)
        return;
    const auto until = std::chrono::steady_clock::now()
                       + std::chrono::microseconds(std::min<qint64>(leftUs, qint64(kAimLeadFrames * kLongestFrameMs * 1000.0)));
    // Decoding for later pictures steps aside meanwhile, so that the cores
    // are this thread's when the moment comes.
    const unsigned long long ticket = pictures::stepaside::begin();
    while (clock_->monotonicUs() < atUs && std::chrono::steady_clock::now() < until)
        QThread::usleep(200);
    QTimer::singleShot(pictures::stepaside::kAfterPictureMs, [ticket] { pictures::stepaside::end(ticket); });
}

void RunTiming::responseWindowPassed()
{
    if (!visit_ || phase_ != Phase::Picture || awaitsOnset() || TimeSaved)
        return;
    pictureTimer_->stop();
    TimedOutRecords << row_;
    // An earlier run's time must not stand beside this run's.
    table_.setTime(row_, QString());
    TimeSaved = true;
    endVisit(runevents::Response::Timeout, std::nullopt, QString());
    emit responded();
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
    // The picture after a gap is aimed at the frame that ends the gap; a
    // second attempt goes at once.
    if (const std::optional<quint64> frame = std::exchange(pictureFrame_, std::nullopt); frame && presenter == presenter_)
        presenter->presentForFrame(id, *frame);
    else
        presenter->present(id);
}

void RunTiming::onPresented(quint64 id, const presentation::Onset& onset)
{
    if (screenAwaiting_ == id) {
        screenAwaiting_.reset();
        noteFrame(onset);
        screenPresented(onset);
        return;
    }
    if (awaiting_ != id)
        return;
    awaiting_.reset();
    takeOnset(onset);
}

void RunTiming::onNotPresented(quint64 id)
{
    if (screenAwaiting_ == id) {
        screenAwaiting_.reset();
        // The gap counts from now, by the clock alone.
        if (screenFor_ == ScreenFor::Gap && phase_ == Phase::Gap) {
            presentation::Onset now;
            now.method = presentation::Method::Paint;
            now.monoUs = clock_->monotonicUs();
            gapPresented(now);
        }
        return;
    }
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
    // Presses from the gap's onset to the picture's were made in the gap:
    // counted, never timed.
    const std::optional<qint64> gapFromMs = gapOnset_ ? std::optional<qint64>(runclock::floorMs(gapOnset_->monoUs)) : std::nullopt;
    if (pictureOnScreen()) {
        pressesFromMs_ = runclock::floorMs(onset.monoUs);
        if (visit_) {
            if (gapOnset_) {
                visit_->gapUs = onset.monoUs - gapOnset_->monoUs;
                learnCommitDelay(onset);
            }
            if (gapFromMs)
                for (const Waiting& press : waitingPresses_)
                    if (press.made >= *gapFromMs && press.made < pressesFromMs_)
                        ++visit_->earlyPresses;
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
    gapOnset_.reset();
    noteFrame(onset);
    if (pictureOnScreen() && visit_)
        startPictureTimers(onset);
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
    if (phase_ == Phase::Instructions) {
        // Read: the run begins with the gap or the picture.
        instructionsDue_ = false;
        phase_ = Phase::Picture;
        screenAwaiting_.reset();
        if (protocol_.gap != protocol::Gap::None && visit_)
            beginGap();
        else
            presentPicture();
        return;
    }
    if (awaitsOnset()) {
        waitingPresses_ << Waiting{made, key};
        return;
    }
    // A press made before the picture appeared (it waited in the queue while
    // the picture was loaded) belongs to the previous picture.
    if (made < pressesFromMs_)
        return;
    // One made after the response window closed is no response.
    if (protocol_.responseWindowMs > 0 && made >= pressesFromMs_ + protocol_.responseWindowMs && !TimeSaved)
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
    stopTimers();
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
    phase_ = Phase::Picture;
    instructionsDue_ = !protocol_.instructions.trimmed().isEmpty();
    endVisit(runevents::Response::Restart, clock_->monotonicMs(), QString());
}

void RunTiming::close(runevents::Response how)
{
    waitingPresses_.clear();
    forgetPresentation();
    phase_ = Phase::Picture;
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
