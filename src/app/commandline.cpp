// Reading the command line, the texts of --help and --version, and the batch commands.
#include "app/commandline.h"

#include "app/version.h"
#include "results/bidsevents.h"
#include "results/mergecommand.h"

// Turns the argument list into a CommandLine and carries out the batch commands. Parsing is one
// pass: options fill the result as they come and other arguments are collected; only after the
// loop is it checked whether they fit the chosen action, so options and files may stand in any
// order. Help, Version and Error return early. runBatch expects a parsed line whose action is
// Merge or Bids, and passes its logs and output on to the merge or the events export.
CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    // Works on the shared result itself, so what was parsed before the error, above all the batch
    // flag, is still in the returned copy.
    const auto error = [&line](const QString& message) {
        line.action = CommandLine::Action::Error;
        line.message = message;
        line.logs.clear();
        return line;
    };
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone '-' counts as a file name, and so does anything after '--', even when it starts
        // with a dash.
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            // An option's value: the next argument, or after '=' in a long one.
            const auto value = [&](const QString& name, QString& into) {
                if (argument == name) {
                    if (i + 1 >= arguments.size())
                        return false;
                    // Moves the outer loop past the value too. The value is taken as it stands, so
                    // "-o --merge" names a file called --merge. The argument reference still
                    // points at the option, which the error texts rely on.
                    into = arguments[++i];
                } else {
                    // For "--output=a=b.csv" this skips 8 + 1 characters and keeps "a=b.csv",
                    // later equals signs included.
                    into = argument.mid(name.size() + 1);
                }
                return !into.isEmpty();
            };
            const auto is = [&argument](const char* name) {
                const QLatin1String n(name);
                // The '=' form is for long names only: "-o=x" matches nothing here and ends as an
                // unknown option.
                return argument == n || (n.startsWith(QLatin1String("--")) && argument.startsWith(n + QLatin1Char('=')));
            };
            if (argument == QLatin1String("--")) {
                optionsEnded = true;
            } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
                // Answered at once: arguments after it are not looked at, and the batch flag is
                // false even after --merge.
                return {CommandLine::Action::Help, {}, {}, {}, {}, {}, false};
            } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
                return {CommandLine::Action::Version, {}, {}, {}, {}, {}, false};
            } else if (argument == QLatin1String("--merge") || argument == QLatin1String("--bids")) {
                const auto action = argument == QLatin1String("--merge") ? CommandLine::Action::Merge : CommandLine::Action::Bids;
                // Remembers whether a command came before, since the action starts as Run and
                // would look like a conflict with the first one. The same command given twice is
                // accepted.
                const bool again = line.batch;
                line.batch = true;
                if (again && line.action != action)
                    return error(QStringLiteral("--merge and --bids cannot be given together"));
                line.action = action;
            } else if (is("-o") || is("--output")) {
                if (!value(argument.startsWith(QLatin1String("--output")) ? QStringLiteral("--output") : QStringLiteral("-o"), line.output))
                    return error(QStringLiteral("option '%1' needs a file or folder").arg(argument.section(QLatin1Char('='), 0, 0)));
            } else if (is("--stimuli")) {
                if (!value(QStringLiteral("--stimuli"), line.stimuli))
                    return error(QStringLiteral("option '--stimuli' needs a folder"));
            } else {
                return error(QStringLiteral("unknown option '%1'").arg(argument));
            }
            continue;
        }
        positional << argument;
    }
    if (line.action == CommandLine::Action::Run) {
        if (!line.output.isEmpty() || !line.stimuli.isEmpty())
            return error(QStringLiteral("-o and --stimuli go with --merge or --bids"));
        if (positional.size() > 1)
            return error(QStringLiteral("only one list can be opened"));
        line.listFile = positional.value(0);
        return line;
    }
    const QString command = line.action == CommandLine::Action::Merge ? QStringLiteral("--merge") : QStringLiteral("--bids");
    if (positional.isEmpty())
        return error(QStringLiteral("%1 needs at least one run log").arg(command));
    if (line.output.isEmpty())
        return error(QStringLiteral("%1 needs -o %2").arg(command, line.action == CommandLine::Action::Merge ? QStringLiteral("OUT.csv") : QStringLiteral("DIR")));
    if (line.action == CommandLine::Action::Merge && !line.stimuli.isEmpty())
        return error(QStringLiteral("--stimuli goes with --bids"));
    // The logs are handed over only once all checks have passed.
    line.logs = positional;
    return line;
}

QString usageText(const QString& program)
{
    // arg() replaces every %1, so the one argument fills all three usage lines. Another percent
    // sign followed by a digit in this text would be read as a place marker too.
    return QStringLiteral("Usage: %1 [LIST]\n"
                          "       %1 --merge LOG... -o OUT.csv\n"
                          "       %1 --bids LOG... -o DIR [--stimuli DIR]\n"
                          "Image reaction-time tests: show pictures, measure the time to each click.\n"
                          "\n"
                          "  LIST           a list file (.csv or .txt) to open at start, read with\n"
                          "                 the delimiter and quoting character of the stored options\n"
                          "  -h, --help     show this help and exit\n"
                          "  -v, --version  show the version and exit\n"
                          "\n"
                          "Batch commands (no window, no display needed):\n"
                          "  --merge LOG... -o OUT.csv\n"
                          "                 merge run logs (or folders of them) into one table, as\n"
                          "                 File > Merge Results does\n"
                          "  --bids LOG... -o DIR [--stimuli DIR]\n"
                          "                 write each run log's BIDS events (<name>_events.tsv and\n"
                          "                 <name>_events.json) into DIR; stim_file is relative to the\n"
                          "                 stimuli folder (absolute without one)\n"
                          "  -o, --output   the merged table's file, or the events' folder\n"
                          "  --stimuli      the folder the pictures' names are made relative to\n"
                          "The exit status is 0 when the command was done, 1 when it failed, 2 for a\n"
                          "wrong command line.\n")
        .arg(program);
}

QString versionText()
{
    // The macro must be a string literal, as the compiler joins it with its neighbours.
    return QStringLiteral("Flickmarrow " FLICKMARROW_VERSION_TEXT "\n");
}

int runBatch(const CommandLine& line, QString& out, QString& err)
{
    // Anything but Merge goes on to the BIDS export, so a Run or Error line must not get here.
    // Only one of the two texts is written; the other keeps what the caller had in it.
    if (line.action == CommandLine::Action::Merge) {
        const mergelogs::BatchMerge merged = mergelogs::mergeFiles(line.logs, line.output);
        (merged.ok ? out : err) = merged.text + QLatin1Char('\n');
        return merged.ok ? 0 : 1;
    }
    const bidsevents::Exported exported = bidsevents::exportLogs(line.logs, line.output, line.stimuli);
    (exported.ok() ? out : err) = exported.text + QLatin1Char('\n');
    return exported.ok() ? 0 : 1;
}
