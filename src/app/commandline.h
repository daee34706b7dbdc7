// The command line: a list to open at start, --help or --version, or a batch command (--merge, --bids).
#pragma once
#include <QString>
#include <QStringList>

// What the command line asks for: `flickmarrow [LIST]`, --help / --version,
// or a batch command that needs no window: `--merge LOG... -o OUT.csv` or
// `--bids LOG... -o DIR [--stimuli DIR]`.
struct CommandLine {
    enum class Action { Run,
                        Help,
                        Version,
                        Error,
                        Merge,
                        Bids };
    Action action = Action::Run;
    QString listFile; // as given (may be relative); empty: start with an empty list
    QString message;  // the error for Action::Error
    // The batch commands: the logs (or folders of logs, for --merge), the
    // output file or folder, and the stimuli folder of --bids.
    QStringList logs;
    QString output;
    QString stimuli;
    // --merge or --bids was asked for (also when the line is wrong), so that
    // its error is told without a window system.
    bool batch = false;
};

// `arguments` without the program name.
CommandLine parseCommandLine(const QStringList& arguments);
// The text --help prints; `program` is the name the program was started by.
QString usageText(const QString& program);
QString versionText();

// Runs a batch command (Merge or Bids) under a QCoreApplication: what it did
// goes to `out`, what failed to `err` (both texts end with a line end).
// Returns the exit status: 0 when it was done, 1 when it failed.
int runBatch(const CommandLine& line, QString& out, QString& err);
