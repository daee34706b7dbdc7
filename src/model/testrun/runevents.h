// What a run reports as it goes: each record's visit and how it ended, for the run log.
#pragma once
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "presentation/presenter.h"

#include <cstdint>
#include <optional>

// What a run reports as it goes, for whoever keeps a record of it (the run
// log). Times are milliseconds (and microseconds) of the run's steady clock
// since the run started.
namespace runevents {

// How a record's visit ended.
enum class Response {
    Press,   // the subject pressed on the picture
    End,     // "End" from the menu or its shortcut
    Close,   // the window's close box or Alt+F4
    Restart, // "Restart" went back to the first record
    None,    // the picture could not be presented: nothing to respond to
    Timeout, // the response window passed without a response
};

// One visit of a record: from the moment the run tried to present it to the
// moment it moved on. A record that is presented twice (Restart) is two
// visits.
struct Visit {
    QString record;     // the record's number as the Image column holds it
    int row = 0;        // row of the record in the table
    QString label;      // column 1
    QString file;       // the picture file, absolute, as the run resolved it
    bool shown = false; // the picture was on screen and the clock ran for it
    Response response = Response::None;
    QString reactionText;             // what was written into the table, empty when nothing was
    std::optional<qint64> onsetMs;    // picture on screen (clock start)
    std::optional<qint64> responseMs; // the response that ended the visit
    // The same moments in microseconds, for frame timing.
    std::optional<qint64> onsetUs;
    std::optional<qint64> responseUs;
    // How the onset was taken (method, frame, refresh, vsync); empty when
    // the picture was not shown.
    std::optional<presentation::Onset> onset;
    bool bufferHit = false; // the picture came from the image buffer as a hit
    // Where the record came in the run's order (1, 2, ...; 0 unknown), and
    // the seed of that order when it was random.
    int position = 0;
    std::optional<quint64> orderSeed;
    // The media file was due at this record and could not be played (not
    // there, or refused by the player at once).
    bool mediaFailed = false;
    // The picture was decoded before it was wanted (prepared, staged or held
    // in the image buffer) and ready, so that nothing was decoded or waited
    // for when the record came; false when it was decoded then. Unlike
    // bufferHit, also true for the first picture of a batch staged ahead.
    bool readyAhead = false;
    // The gap before the picture as measured: from the frame that ended the
    // previous picture (the gap's own onset) to this onset, in µs; empty
    // when the run has no gap or the picture was not shown.
    std::optional<qint64> gapUs;
    // The gap as drawn for this picture (ms), 0 without a gap.
    int gapDrawnMs = 0;
    // Responses made during the gap before this picture: never timed.
    int earlyPresses = 0;
    // What the response was: "left", "right", "middle", a key's name ("F"),
    // "touch"; empty when the visit did not end by a response.
    QString responseKey;
    // Whether the response was the label's correct one; empty when the
    // protocol names none for the label, or nothing was responded.
    std::optional<bool> correct;
    // When the picture left the screen before the response (the picture's
    // duration passed): the onset of what replaced it, µs; empty otherwise.
    std::optional<qint64> offsetUs;
    // When the onset's marker byte was written (µs, the onsets' time base);
    // empty without markers or when it could not be written.
    std::optional<qint64> markerUs;
};

// Who sends a code to a marker port at each onset and response (an EEG
// amplifier's or eye tracker's trigger input).
class Markers {
public:
    virtual ~Markers() = default;
    // The onset of `visit`'s picture is known (onsetUs set): the code goes
    // out now. Returns when it was written (µs of CLOCK_MONOTONIC, as
    // Onset::monoUs), empty when nothing was written.
    virtual std::optional<qint64> onset(const Visit& visit) = 0;
    // A response ended `visit` (responseUs set).
    virtual void response(const Visit& visit) = 0;
};

class Listener {
public:
    virtual ~Listener() = default;
    // A run begins: the wall-clock time of its start (with the local offset)
    // and the list file's name (empty for a list never saved).
    virtual void runStarted(const QDateTime& start, const QString& listFileName) = 0;
    // A visit ended. Called before the next picture is presented.
    virtual void visitEnded(const Visit& visit) = 0;
    // The run's window closed.
    virtual void runEnded() = 0;
    // Text added to the status line after the run ("Results saved to ...");
    // empty for nothing to say.
    virtual QString summary() const { return {}; }
};

} // namespace runevents
