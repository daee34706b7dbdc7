// "Merge Results...": the logs chosen, merged and saved.
#include "results/mergecommand.h"

#include "common/atomicfile.h"
#include "common/dialogs.h"
#include "results/mergelogs.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

namespace mergelogs {
namespace {

// Merges run logs into one CSV table, either through dialogs or from a list of paths, and words
// the outcome as a status text. Both entry points take the same path: expand turns the chosen
// files and folders into sources, check decides which are taken, and write puts those into the
// target through atomicfile. The list of sources must stay unchanged between these steps, because
// the results refer to a log by its index in it. Exceptions on the way end as a status text as
// well and do not reach the caller.
QString plural(qsizetype n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// The logs passed over and why, by kind ("1 file skipped: display-timing-
// 20270104-080000.csv is not a run log"); empty for none.
QString skippedLogsText(const QList<Source>& logs, const Merged& merged)
{
    if (merged.skippedLogs.isEmpty())
        return QString();
    QStringList parts;
    // Gathers the skipped logs of one kind and names just the first. With b.csv and c.csv both
    // passed over as NotALog, the part reads "b.csv and 1 more are not run logs".
    const auto kind = [&](Skip why, const char* one, const char* many) {
        QList<SkippedLog> of;
        for (const SkippedLog& s : merged.skippedLogs)
            if (s.why == why)
                of << s;
        if (of.isEmpty())
            return;
        QString part = logs[of.first().log].name;
        if (why == Skip::SameRun)
            part += QStringLiteral(" repeats the run of %1").arg(logs[of.first().sameAs].name);
        if (of.size() == 1)
            part += QLatin1Char(' ') + QLatin1String(one);
        else
            part += QStringLiteral(" and %1 more %2").arg(of.size() - 1).arg(QLatin1String(many));
        parts << part;
    };
    // The order of these calls is the order in the text. SameRun has no singular ending, since the
    // words about the repeated run are already in the part; the space left after them is what
    // trimmed() takes off below.
    kind(Skip::NotALog, "is not a run log", "are not run logs");
    kind(Skip::MergedTable, "is a table merged before", "are tables merged before");
    kind(Skip::SameRun, "", "repeat runs already taken");
    for (QString& part : parts)
        part = part.trimmed();
    return plural(merged.skippedLogs.size(), "file", "files") + QStringLiteral(" skipped: ")
           + parts.join(QStringLiteral(", "));
}

// The logs' lines passed over and why ("1 line skipped: in cut.csv, line 14
// is cut off where the file ends"); empty for none.
QString skippedLinesText(const QList<Source>& logs, const Merged& merged)
{
    if (merged.linesSkipped == 0)
        return QString();
    constexpr int kNamed = 3;
    QStringList parts;
    int more = 0;
    // skippedLines runs parallel to logs, so one index serves both. With five logs affected, three
    // are named and the text ends in "and lines of 2 more logs".
    for (qsizetype i = 0; i < merged.skippedLines.size(); ++i) {
        if (!merged.skippedLines[i].any())
            continue;
        // Both texts go into a single arg call, so that a "%2" inside a file name is not taken for
        // the second place marker.
        if (parts.size() < kNamed)
            parts << QStringLiteral("in %1, %2").arg(logs[i].name, logreader::skippedWhy(merged.skippedLines[i]));
        else
            ++more;
    }
    if (more > 0)
        parts << QStringLiteral("and lines of %1 more").arg(plural(more, "log", "logs"));
    return plural(merged.linesSkipped, "line", "lines") + QStringLiteral(" skipped: ") + parts.join(QStringLiteral(", "));
}

// Call this only after a refusal: refused.refused is used as an index into logs without a test
// here.
QString refusedText(const QList<Source>& logs, const Merged& refused)
{
    const QString file = QDir::toNativeSeparators(logs[refused.refused].path);
    return refused.unread ? QStringLiteral("Error reading %1!").arg(file)
                          : QStringLiteral("Error merging results: %1 %2!").arg(file, refused.reason);
}

// What a merge written to `target` says.
QString mergedText(const QList<Source>& logs, const Merged& merged, qsizetype taken, const QString& target)
{
    // The path is filled in last, so a "%" and digit in it cannot be replaced by a later arg. A
    // full text could read "120 lines of 2 run logs merged into out.csv; 1 file skipped: notes.csv
    // is not a run log."
    QStringList text{QStringLiteral("%1 %2 of %3 %4 merged into %5")
                         .arg(merged.lines)
                         .arg(merged.lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                         .arg(taken)
                         .arg(taken == 1 ? QStringLiteral("run log") : QStringLiteral("run logs"))
                         .arg(QDir::toNativeSeparators(target))};
    for (const QString& skipped : {skippedLogsText(logs, merged), skippedLinesText(logs, merged)})
        if (!skipped.isEmpty())
            text << skipped;
    return text.join(QStringLiteral("; ")) + QLatin1Char('.');
}

} // namespace

// Works without questions, so the checks that need no writing come first, and the target is opened
// for writing only once at least one log is taken.
BatchMerge mergeFiles(const QStringList& chosen, const QString& target)
{
    try {
        const QList<Source> logs = expand(chosen);
        // value(0) gives an empty string when nothing was chosen, where first() needs an element.
        if (logs.isEmpty())
            return {false, QStringLiteral("No run logs in %1!").arg(QDir::toNativeSeparators(chosen.value(0)))};
        // A script's slip must not put the table in place of a log it reads.
        const QString targetPath = QFileInfo(target).absoluteFilePath();
        // Both sides are made absolute, so a target given as "out.csv" matches a log listed by its
        // full path in the current folder.
        for (const Source& log : logs)
            if (!log.path.isEmpty() && QFileInfo(log.path).absoluteFilePath() == targetPath)
                return {false, QStringLiteral("Error: the merged table would replace the run log %1!")
                                   .arg(QDir::toNativeSeparators(log.path))};
        const Merged checked = check(logs);
        if (!checked.ok())
            return {false, refusedText(logs, checked)};
        // checked.taken holds a flag for a log, and the number of true ones is the count of run
        // logs in the final text.
        const qsizetype taken = std::count(checked.taken.cbegin(), checked.taken.cend(), true);
        // A check can be ok and still take nothing, when the logs were all passed over. The
        // reasons are then added to the message.
        if (taken == 0) {
            const QString why = skippedLogsText(logs, checked);
            return {false, QStringLiteral("No run logs in %1!").arg(QDir::toNativeSeparators(chosen.first()))
                               + (why.isEmpty() ? QString() : QStringLiteral(" %1.").arg(why))};
        }
        // Declared outside the lambda, which fills it by reference, because the texts below need
        // the result after the writing is over.
        Merged merged;
        const bool written = atomicfile::write(target, [&](QIODevice& out) {
            merged = write(logs, checked, out);
            return merged.ok();
        });
        // Tested before written: a refusal makes the lambda return false, and the text about the
        // refused log says more than the general saving error.
        if (merged.refused >= 0)
            return {false, refusedText(logs, merged)};
        if (!written)
            return {false, QStringLiteral("Error saving merged results to %1!").arg(QDir::toNativeSeparators(target))};
        return {true, mergedText(logs, merged, taken, target)};
    } catch (...) {
        return {false, QStringLiteral("Error merging results!")};
    }
}

// Follows the steps of mergeFiles, with a dialog for the logs and one for the target. An empty
// return means that the user cancelled, so each failure has to return some text.
QString mergeResults(Dialogs& dialogs, QWidget* parent, const QString& resultsFolder)
{
    try {
        Dialogs::FileRequest logsRequest;
        logsRequest.title = QStringLiteral("Merge Results");
        logsRequest.filters = QStringList{QStringLiteral("Run logs (*.csv)"), QStringLiteral("All files (*)")};
        logsRequest.directory = resultsFolder;
        logsRequest.multiple = true;
        logsRequest.orFolder = true;
        const QStringList chosen = dialogs.openFiles(parent, logsRequest);
        if (chosen.isEmpty())
            return {};
        const QList<Source> logs = expand(chosen);
        if (logs.isEmpty())
            return QStringLiteral("No run logs in %1!").arg(QDir::toNativeSeparators(chosen.first()));

        // Hides the function of the same name within this method, so the calls below pass just the
        // result; the logs come from the capture.
        const auto refusedText = [&logs](const Merged& refused) {
            const QString file = QDir::toNativeSeparators(logs[refused.refused].path);
            return refused.unread ? QStringLiteral("Error reading %1!").arg(file)
                                  : QStringLiteral("Error merging results: %1 %2!").arg(file, refused.reason);
        };
        const Merged checked = check(logs);
        if (!checked.ok())
            return refusedText(checked);
        const qsizetype taken = std::count(checked.taken.cbegin(), checked.taken.cend(), true);
        if (taken == 0) {
            // Everything in the folder was passed over: nothing to save.
            const QString why = skippedLogsText(logs, checked);
            return QStringLiteral("No run logs in %1!").arg(QDir::toNativeSeparators(chosen.first()))
                   + (why.isEmpty() ? QString() : QStringLiteral(" %1.").arg(why));
        }

        // Asked only now, after the check, so the user does not pick a file name for a merge that
        // has nothing to save.
        Dialogs::FileRequest saveRequest;
        saveRequest.title = QStringLiteral("Save Merged Results");
        saveRequest.filters = QStringList{QStringLiteral("CSV files (*.csv)")};
        // Not among the logs, so that merging the folder again does not
        // meet the table.
        saveRequest.directory = saveFolder(resultsFolder);
        saveRequest.fileName = QStringLiteral("merged_results.csv");
        const QString target = dialogs.saveFile(parent, saveRequest);
        if (target.isEmpty())
            return {};
        // Declining to overwrite counts as cancelling: the text is empty and the existing file is
        // left as it is.
        if (QFileInfo::exists(target)
            && !dialogs.confirm(parent, QStringLiteral("The file ") + target
                                            + QStringLiteral(" already exists. Do you want to overwrite it?")))
            return {};
        Merged merged;
        const bool written = atomicfile::write(target, [&](QIODevice& out) {
            merged = write(logs, checked, out);
            return merged.ok();
        });
        // A log can still be refused while writing, even though check accepted it before, so the
        // result is tested a second time.
        if (merged.refused >= 0)
            return refusedText(merged);
        if (!written)
            return QStringLiteral("Error saving merged results to %1!").arg(QDir::toNativeSeparators(target));
        return mergedText(logs, merged, taken, target);
    } catch (...) {
        return QStringLiteral("Error merging results!");
    }
}

} // namespace mergelogs
