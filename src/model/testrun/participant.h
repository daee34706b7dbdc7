// The participant code: how it is cleaned, named in files and kept.
#pragma once
#include <QString>

// The participant code a run can be asked for: it goes into every line of
// the run's log and into the log's name.
namespace participant {

// The longest code a run takes, in characters (UTF-16 units, as Qt counts).
constexpr int kMaxLength = 64;

// `text` on one line: each run of line breaks, tabs and other control
// characters (a pasted spreadsheet cell or line) becomes one space, so that
// the log's cell holds what the box showed.
QString oneLine(const QString& text);

// The code as typed, on one line, without the spaces around it.
QString cleaned(const QString& typed);

// Whether the cleaned `code` is longer than a run takes.
bool tooLong(const QString& code);

// The code as it goes into a file name: characters a file name cannot hold,
// here or on a shared folder (`/ \ : * ? " < > |` and control characters),
// become "_".
QString fileNamePart(const QString& code);

// "Ask for a participant code before each run", and the last code given;
// kept per user (not in the configuration file).
bool storedAsk();
bool storeAsk(bool on);
QString storedLast();
bool storeLast(const QString& code);

} // namespace participant
