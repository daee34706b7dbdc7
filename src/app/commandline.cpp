// Reading the command line, and the texts of --help and --version.
#include "app/commandline.h"

#include "app/version.h"

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            if (argument == QLatin1String("--")) {
                optionsEnded = true;
            } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
                return {CommandLine::Action::Help, {}, {}};
            } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
                return {CommandLine::Action::Version, {}, {}};
            } else {
                return {CommandLine::Action::Error, {}, QStringLiteral("unknown option '%1'").arg(argument)};
            }
            continue;
        }
        if (!line.listFile.isEmpty())
            return {CommandLine::Action::Error, {}, QStringLiteral("only one list can be opened")};
        line.listFile = argument;
    }
    return line;
}

QString usageText(const QString& program)
{
    return QStringLiteral("Usage: %1 [LIST]\n"
                          "Image reaction-time tests: show pictures, measure the time to each click.\n"
                          "\n"
                          "  LIST           a list file (.csv or .txt) to open at start, read with\n"
                          "                 the delimiter and quoting character of the stored options\n"
                          "  -h, --help     show this help and exit\n"
                          "  -v, --version  show the version and exit\n")
        .arg(program);
}

QString versionText()
{
    return QStringLiteral("Flickmarrow " FLICKMARROW_VERSION_TEXT "\n");
}
