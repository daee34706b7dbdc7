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
    // The current picture's onset is not known yet.
    bool awaitsOnset() const { return awaitsWindow_ || awaiting_.has_value(); }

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
};
