// Filling a list's reaction times from a run log: records matched by number and resolved picture.
#include "results/logfill.h"

#include "common/textfile.h"
#include "common/workingdir.h"
#include "imagelist/listdocument.h"
#include "imagelist/listrules.h"
#include "testrun/records.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <optional>

namespace logfill {
namespace {

constexpr qint64 kMaxLogBytes = qint64(1) << 31;

// A record's identity in the log and in the list: its number and its
// picture, absolute and clean.
QString key(const QString& record, const QString& absoluteFile)
{
    return record.trimmed() + QLatin1Char('\n') + QDir::cleanPath(absoluteFile);
}

QString resolved(const QString& name, const QString& folder)
{
    if (name.isEmpty())
        return {};
    return QFileInfo(name).isAbsolute() ? name : QDir(folder).filePath(name);
}

} // namespace

QString pictureFolder(const QString& listFileName)
{
    // As a run makes the list's folder current before it starts.
    return IsValidPath(listFileName) ? workingdir::folderOf(listFileName) : workingdir::current();
}

Matched match(const ListDocument& list, const logreader::Table& log, const QString& pictureFolder)
{
    Matched out;
    const int record = log.column(QStringLiteral("record"));
    const int file = log.column(QStringLiteral("file"));
    const int text = log.column(QStringLiteral("reaction_text"));
    for (const auto& [name, index] : {std::pair{"record", record}, std::pair{"file", file}, std::pair{"reaction_text", text}})
        if (index < 0) {
            out.error = QStringLiteral("is not a run log: it has no column \"%1\"").arg(QLatin1String(name));
            return out;
        }

    // The last time of each record, in the order the records first wrote one.
    QHash<QString, QString> times;
    QStringList order;
    QHash<QString, QString> recordOf;
    // A timeout emptied the record's cell: a time before it no longer stood.
    const int response = log.column(QStringLiteral("response"));
    for (const QStringList& row : log.rows) {
        const QString time = row.value(text);
        const bool timedOut = response >= 0 && row.value(response) == QLatin1String("timeout");
        if (time.isEmpty() && !timedOut)
            continue;
        const QString k = key(row.value(record), row.value(file));
        if (!times.contains(k)) {
            order << k;
            recordOf.insert(k, row.value(record).trimmed());
        }
        times.insert(k, time);
    }

    QHash<QString, bool> matched;
    for (int row = 1; row < list.gridRowCount(); ++row) {
        if (!isRecordRow(list, row))
            continue;
        const QString k = key(list.cell(0, row), resolved(list.cell(2, row), pictureFolder));
        const auto found = times.constFind(k);
        if (found == times.cend())
            continue;
        out.fills.append({row, *found});
        matched.insert(k, true);
    }
    for (const QString& k : order)
        if (!matched.contains(k) && !times.value(k).isEmpty() && !out.notMatched.contains(recordOf.value(k)))
            out.notMatched << recordOf.value(k);
    return out;
}

Matched match(const ListDocument& list, const QByteArray& bytes, const QString& pictureFolder)
{
    const logreader::Parsed parsed = logreader::parse(bytes);
    if (!parsed.ok()) {
        Matched out;
        out.error = QStringLiteral("is not a run log: %1").arg(parsed.error);
        return out;
    }
    return match(list, parsed.table, pictureFolder);
}

QString fill(ListDocument& list, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const std::optional<QByteArray> bytes = textfile::readRegularFile(path, kMaxLogBytes);
    if (!bytes)
        return QStringLiteral("Error reading %1!").arg(shown);
    const Matched matched = match(list, *bytes, pictureFolder(list.ListFileName));
    if (!matched.ok())
        return QStringLiteral("Error filling times: %1 %2!").arg(shown, matched.error);
    // A record emptied by a timeout is emptied here too, not counted as filled.
    qsizetype n = 0;
    for (const Fill& f : matched.fills) {
        if (f.time.isEmpty() && list.cell(3, f.row).isEmpty())
            continue;
        list.setCell(3, f.row, f.time);
        n += f.time.isEmpty() ? 0 : 1;
    }
    QString text = QStringLiteral("%1 %2 filled from %3.")
                       .arg(n)
                       .arg(n == 1 ? QStringLiteral("time") : QStringLiteral("times"))
                       .arg(QFileInfo(path).fileName());
    if (!matched.notMatched.isEmpty())
        text += QStringLiteral(" Not matched: %1 %2.")
                    .arg(matched.notMatched.size() == 1 ? QStringLiteral("record") : QStringLiteral("records"),
                         matched.notMatched.join(QStringLiteral(", ")));
    return text;
}

} // namespace logfill
