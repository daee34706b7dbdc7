// "Merge Results...": the logs chosen, merged and saved.
#pragma once
#include <QString>

class Dialogs;
class QWidget;

namespace mergelogs {

// "Merge Results...": asks for logs, or a folder of them, starting in
// `resultsFolder`, then for the file to write, and writes the table there
// whole or not at all. The text for the status line; empty when the user
// cancelled.
QString mergeResults(Dialogs& dialogs, QWidget* parent, const QString& resultsFolder);

} // namespace mergelogs
