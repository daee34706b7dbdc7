// The command line: a list to open at start, --help or --version.
#pragma once
#include <QString>
#include <QStringList>

// What the command line asks for: `flickmarrow [LIST]`, or --help / --version.
struct CommandLine {
    enum class Action { Run,
                        Help,
                        Version,
                        Error };
    Action action = Action::Run;
    QString listFile; // as given (may be relative); empty: start with an empty list
    QString message;  // the error for Action::Error
};

// `arguments` without the program name.
CommandLine parseCommandLine(const QStringList& arguments);
// The text --help prints; `program` is the name the program was started by.
QString usageText(const QString& program);
QString versionText();
