// "Merge Results...": the logs chosen, merged and saved.
#pragma once
#include <QString>
#include <QStringList>

class Dialogs;
class QWidget;

namespace mergelogs {

// "Merge Results...": asks for logs, or a folder of them, starting in
// `resultsFolder`, then for the file to write, and writes the table there
// whole or not at all. The text for the status line; empty when the user
// cancelled.
QString mergeResults(Dialogs& dialogs, QWidget* parent, const QString& resultsFolder);

// The same merge with no dialog (the batch command `--merge`): the logs, or
// folders of them, in `chosen`, the table written to `target` whole or not
// at all, replacing what was there. The text is the status line's.
struct BatchMerge {
    bool ok = false;
    QString text;
};
BatchMerge mergeFiles(const QStringList& chosen, const QString& target);

} // namespace mergelogs
