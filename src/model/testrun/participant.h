// The participant code: how it is cleaned, named in files and kept.
#pragma once
#include <QString>

// The participant code a run can be asked for: it goes into every line of
// the run's log and into the log's name.
namespace participant {

// The code as typed, without the spaces around it.
QString cleaned(const QString& typed);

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

// The longest code the dialog takes.
constexpr int kMaxLength = 64;

} // namespace participant
