// A run's protocol: gaps, picture duration, response window, responses, instructions, screen and markers.
#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// How a run's trials go, apart from the buffer and media options: what
// comes between pictures, how long a picture stays, how long a response is
// awaited, what counts as a response, what the subject reads first, on
// which screen, and which codes go to a marker port at each onset. Every
// default leaves a run as it always was: the next picture at once, the
// picture until the left button is pressed on it, no markers.
//
// It travels with the list as a protocol file beside it (demo.csv →
// demo.run): INI, UTF-8, section [run], one key per setting.
namespace protocol {

enum class Gap {
    None,     // the next picture follows at once
    Blank,    // the background alone
    Fixation, // a fixation cross centred on the background
};

// What counts as a response (several may be on).
enum Response : unsigned {
    LeftButton = 1u << 0, // "left"
    AnyButton = 1u << 1,  // "buttons": any mouse button
    Keys = 1u << 2,       // "keys": the keys below, or any key
    Touch = 1u << 3,      // "touch": a touch on the picture
};

// Which number a marker byte carries at an onset.
enum class MarkerCode {
    Record,   // the record's number (column 0)
    Position, // where the record came in the run's order
    Label,    // the code given for the record's label in markerCodes
};

} // namespace protocol

struct RunProtocol {
    protocol::Gap gap = protocol::Gap::None;
    // The gap's duration, drawn uniformly between the two (equal: fixed).
    int gapMinMs = 0;
    int gapMaxMs = 0;
    // How long a picture stays on screen; 0: until the response.
    int pictureMs = 0;
    // The longest wait for a response from the onset; 0: no limit.
    int responseWindowMs = 0;
    // protocol::Response bits.
    unsigned responses = protocol::LeftButton;
    // The keys that count (key names as the log writes them, "F", "J",
    // "Space"); empty: any key.
    QStringList keys;
    // The correct response per label: label → response name ("F", "left").
    QList<QPair<QString, QString>> correct;
    // Shown before the first picture (and after Restart) until a response.
    QString instructions;
    // The subject's screen by its name; empty: the main window's screen.
    QString screen;

    // Onset markers on a serial port; an empty port: none.
    QString markerPort;
    int markerBaud = 115200;
    protocol::MarkerCode markerCode = protocol::MarkerCode::Record;
    // label → code (1-255), for MarkerCode::Label.
    QList<QPair<QString, int>> markerCodes;
    // A 0 byte this many ms after each code; 0: none.
    int markerResetMs = 0;
    // Sent at a response; empty: nothing.
    std::optional<int> markerResponseCode;

    bool operator==(const RunProtocol&) const = default;
};

namespace protocol {

// A protocol file read: the settings it gives (defaults where it gives
// none or a bad one), and each unknown key or bad value named for the
// status line, in the order they came.
struct ReadResult {
    RunProtocol protocol;
    QStringList problems;
};

// Reads a protocol's text ([run] section; lines outside it are ignored).
ReadResult parse(const QByteArray& text);
// The protocol's text, every key written, so that it can be edited by hand.
QByteArray write(const RunProtocol& protocol);

// The protocol file beside a list: its base name with ".run"; empty for a
// list never saved, and for a list whose own name that is.
QString pathForList(const QString& listFileName);

// Names for the log and the files.
QString gapName(Gap gap);                  // "none", "blank", "fixation"
QString responsesText(unsigned responses); // "left,keys"
QString markerCodeName(MarkerCode code);   // "record", "position", "label"
// The correct response for a label, empty when none is given.
QString correctFor(const RunProtocol& protocol, const QString& label);

} // namespace protocol
