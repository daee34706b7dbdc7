// A test run's timing apart from its window: onsets, presses and what each visit writes.
#pragma once
#include "presentation/presenter.h"
#include "settings/runprotocol.h"
#include "testrun/inputstamps.h"
#include "testrun/runevents.h"
#include "testrun/runorder.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class RunClock;

namespace runtiming {

// The cells of the list that a run's timing reads and the one it writes.
class RecordTable {
public:
    virtual ~RecordTable() = default;
    // The record's number (column 0), label (1) and file name (2) as they stand.
    virtual QString cell(int col, int row) const = 0;
    // Column 3: the reaction time.
    virtual void setTime(int row, const QString& text) = 0;
};

// What the picture area shows.
enum class Screen {
    Picture,      // the current record's picture
    Blank,        // the background alone: a blank gap, a picture whose time is up
    Fixation,     // a fixation cross centred on the background
    Instructions, // the protocol's instructions
};

} // namespace runtiming

// The timing of a test run, apart from its window: which record is being
// presented, when its picture appeared (the onset its presenter reports),
// which press counts, and what each visit writes (the reaction time into the
// record's row, the visit into the run's record).
//
// A picture's clock starts at the moment the display system says it was
// shown, which may be reported during present() (paint and flush) or later
// from the event loop. A press made before the onset belongs to the previous
// picture; a press that arrives while the report is outstanding waits for it
// and is then judged against the onset, so that none is lost and none is
// timed against a guess. A frame that was not presented is no onset: the
// picture is presented once more, then by paint and flush.
class RunTiming : public QObject {
    Q_OBJECT
public:
    RunTiming(runtiming::RecordTable& table, std::unique_ptr<RunClock> clock);
    ~RunTiming() override;

    RunClock& clock() const { return *clock_; }
    void setClock(std::unique_ptr<RunClock> clock);

    // Who keeps a record of the run (not owned; may be null).
    void setListener(runevents::Listener* listener) { listener_ = listener; }
    runevents::Listener* listener() const { return listener_; }
    // Who sends onset markers (not owned; may be null).
    void setMarkers(runevents::Markers* markers) { markers_ = markers; }
    // How the trials go: gaps, durations, the response window, which
    // response is correct.
    void setProtocol(const RunProtocol& protocol) { protocol_ = protocol; }
    const RunProtocol& protocol() const { return protocol_; }
    // The run's seed: its order's when the order is random; the gaps are
    // drawn from it.
    void setSeed(std::uint64_t seed) { seed_ = seed; }
    std::uint64_t seed() const { return seed_; }

    // The picture area's presenter and the paint-and-flush one it falls back
    // to (not owned; may be the same).
    void setPresenters(presentation::Presenter* presenter, presentation::Presenter* fallback);
    // Switches what the picture area shows (it is presented afterwards).
    void setScreenSwitch(std::function<void(runtiming::Screen)> show) { showScreen_ = std::move(show); }
    // Whether a video covers the picture area now.
    void setCoveredQuery(std::function<bool()> covered) { covered_ = std::move(covered); }

    // When the current picture appeared (a clock reading, reactiontime.h);
    // empty until its onset is known, and then no time is written.
    std::optional<double> StartTime;
    // The current record's time has been written already.
    bool TimeSaved = false;
    // Rows of the records whose picture the subject never saw (not found,
    // not readable, or still behind a video when the window closed), in the
    // order they came up. They get no time.
    QList<int> NotShownRecords;
    // Rows of the records whose media file could not be played; their
    // pictures were shown.
    QList<int> MediaFailedRecords;
    // Rows of the records whose response window passed without a response.
    QList<int> TimedOutRecords;
    // The records' numbers as the Image column holds them.
    QStringList recordNumbers(const QList<int>& rows) const;

    // A run begins: no record has been presented in it yet; `order` says
    // which record comes at which position.
    void beginRun(const QString& listFileName, RunOrder order = {});
    // The run's order; Restart changes where table order begins.
    RunOrder& order() { return order_; }
    const RunOrder& order() const { return order_; }
    void endRun();
    // The presentation of row `row` begins (a record or not): nothing of it
    // is on screen yet.
    void beginVisit(int row);
    // The current record's picture is in the picture area: taken from the
    // image buffer as a hit, and ready before the record came (decoded
    // ahead), or not.
    void pictureLoaded(bool bufferHit, bool readyAhead);
    // The current record's picture could not be presented: its time cell
    // is emptied, it is noted in NotShownRecords, and no press or closing
    // gives it a time.
    void pictureNotShown(runevents::Response response = runevents::Response::None);
    // The media file of the current record could not be played: noted in
    // MediaFailedRecords and in the visit.
    void mediaNotPlayed();
    // The current record's picture is what the subject sees.
    bool pictureOnScreen() const;

    // Puts the current picture on screen; its onset starts the clock. With
    // a video over the picture, the video has just appeared instead (the
    // picture is presented when it goes). While the picture area is not on
    // screen yet the presentation waits for windowShown().
    void present(bool areaOnScreen);
    // The picture area is on screen now.
    void windowShown();
    bool awaitsWindow() const { return awaitsWindow_; }
    // The current picture's onset is not known yet (its presentation, the
    // gap before it, or the instructions are under way).
    bool awaitsOnset() const { return awaitsWindow_ || awaiting_.has_value() || phase_ != Phase::Picture; }
    // The gap before the current picture is on screen.
    bool inGap() const { return phase_ == Phase::Gap; }
    // The instructions are on screen.
    bool showsInstructions() const { return phase_ == Phase::Instructions; }

    // A response (a press on the picture, a key, a touch) with the window
    // system's time stamp and its name as the log writes it ("left", "F",
    // "touch"); when it counts (now, or once the onset is reported) the
    // visit ends and responded() follows.
    void press(quint64 stamp, const QString& key = QStringLiteral("left"));
    // A press on the video: it counts only when made after the video appeared.
    bool videoPressCounts(quint64 stamp);
    // Restart: the current visit ends without a time.
    void restart();
    // The window closes, by End (`how`) or its close box.
    void close(runevents::Response how);

    // Writes the time from the current picture's onset to `responseMs`
    // (monotonic) into the record's row: the whole milliseconds from the
    // onset's millisecond to the response's, the span of the visit's onset
    // and response times. The text written, empty when there is no onset to
    // count from or the cell could not be written.
    QString SaveReactionTime(qint64 responseMs);

signals:
    // The subject responded to the current record: go on to the next.
    void responded();
    // A time could not be written ("Error saving time!").
    void failed(const QString& message);

private:
    enum class Phase {
        Picture,      // the picture is presented or on screen
        Instructions, // waiting for a response to the instructions
        Gap,          // the gap before the picture
    };
    // What a presentation that starts no clock was for.
    enum class ScreenFor { Instructions,
                           Gap,
                           Offset };
    // The picture, once its instructions and its gap are over.
    void presentPicture();
    void beginGap();
    void gapPresented(const presentation::Onset& onset);
    void gapOver();
    void requestScreen(ScreenFor what, std::optional<quint64> frame = std::nullopt);
    void screenPresented(const presentation::Onset& onset);
    // After the picture's onset: its time on screen and the response window.
    void startPictureTimers(const presentation::Onset& onset);
    void pictureTimeUp();
    void responseWindowPassed();
    void stopTimers();
    void show(runtiming::Screen screen);
    // The display's period as measured now (the presenter's latest), else
    // as `from` gave it; empty where none is known.
    std::optional<double> period(const presentation::Onset& from) const;
    // The period over the run so far, from its first frame-counted onset to
    // `from`: what a span is counted in frames by. Empty until they lie far
    // enough apart for it to be sure (a first period from two frames alone
    // may be off by half).
    std::optional<double> countingPeriod(const presentation::Onset& from) const;
    void noteFrame(const presentation::Onset& onset);
    // When a timer should fire to present what comes `ms` after `from`:
    // ahead by three frames where a frame is aimed at; just after the frame
    // before the one nearest the end on Wayland, whose compositor shows a
    // commit at its next repaint; at the end for paint.
    qint64 fireUs(const presentation::Onset& from, double ms) const;
    // The display's frame that lies `ms` after `from`, counted in frames;
    // empty where the presenter cannot aim at frames, or the count does not
    // agree with the time (a first period misjudged).
    std::optional<quint64> frameAfter(const presentation::Onset& from, double ms) const;
    void startAt(QTimer* timer, qint64 fireUs);
    // Where frames cannot be aimed at: the moment worked out again with the
    // period measured since the timer was set (a run's first gap may begin
    // before any is); true when it has not come yet and `timer` waits for
    // it.
    bool notYet(QTimer* timer, const presentation::Onset& from, double ms);
    // A gap's picture came on screen (Wayland): how many frames later than
    // the one aimed at it came, for the next commit to be sent earlier.
    void learnCommitDelay(const presentation::Onset& onset);
    // Where no frame can be aimed at after all (no sure period yet), waits
    // until half a frame before the end, as for a display that shows what
    // is sent at its next frame.
    void holdUntilNearest(const presentation::Onset& from, double ms);
    void request(presentation::Presenter* presenter);
    void onPresented(quint64 id, const presentation::Onset& onset);
    void onNotPresented(quint64 id);
    void takeOnset(const presentation::Onset& onset);
    void respond(qint64 pressMs, const QString& key);
    void endVisit(runevents::Response response, std::optional<qint64> responseMs, const QString& reactionText);
    void forgetPresentation();

    runtiming::RecordTable& table_;
    std::unique_ptr<RunClock> clock_;
    runevents::Listener* listener_ = nullptr;
    runevents::Markers* markers_ = nullptr;
    RunProtocol protocol_;
    std::uint64_t seed_ = 0;
    presentation::Presenter* presenter_ = nullptr;
    presentation::Presenter* fallback_ = nullptr;
    std::function<bool()> covered_ = [] { return false; };
    std::function<void(runtiming::Screen)> showScreen_;
    InputStamps stamps_;

    int row_ = -1;
    RunOrder order_;
    std::optional<runevents::Visit> visit_;
    bool currentLoaded_ = false;
    // The presentation request whose report is outstanding, and how many
    // requests the current picture has had.
    std::optional<quint64> awaiting_;
    quint64 lastId_ = 0;
    int attempts_ = 0;
    bool awaitsWindow_ = false;
    // Presses (monotonic ms when made) waiting for the outstanding report.
    struct Waiting {
        qint64 made = 0;
        QString key;
    };
    QList<Waiting> waitingPresses_;
    // Monotonic: the run's start (µs, the whole millisecond it began in), the moment from which a press belongs
    // to the current record (its onset, or the attempt to present it), and
    // the moment the current video appeared (ms).
    qint64 runStartUs_ = 0;
    qint64 pressesFromMs_ = 0;
    qint64 videoFromMs_ = 0;

    Phase phase_ = Phase::Picture;
    // The instructions come before the next picture (a run's first, and
    // after Restart).
    bool instructionsDue_ = false;
    // The presentation request for a screen that starts no clock, and what
    // it was for.
    std::optional<quint64> screenAwaiting_;
    ScreenFor screenFor_ = ScreenFor::Gap;
    // The gap's own onset (the frame that ended the previous picture), once
    // reported; the frame the picture is aimed at after it.
    std::optional<presentation::Onset> gapOnset_;
    std::optional<quint64> pictureFrame_;
    // The current picture's onset, for its time on screen.
    std::optional<presentation::Onset> pictureOnset_;
    // The frames a compositor shows a commit later than the frame after it
    // was sent (learnt from the gaps so far).
    double commitFramesLate_ = 0.0;
    // The run's first onset with the display's frame counter.
    std::optional<presentation::Onset> firstCounted_;
    QTimer* gapTimer_ = nullptr;
    QTimer* pictureTimer_ = nullptr;
    QTimer* windowTimer_ = nullptr;
};
