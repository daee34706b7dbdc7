// Test dialogs answered from queues a test fills, noting what the program asked.
#include "support/scripteddialogs.h"

#include <QDialog>

// Each answer is taken from the head of its queue and removed, so answers match calls by order
// alone. A call that finds its queue empty adds a line to `unexpected` and returns the declining
// value, so a test goes on rather than waiting for a user. openDocument() has no queue: it returns
// `documentResult` each time.
bool ScriptedDialogs::confirm(QWidget*, const QString& text)
{
    questions << text;
    if (answers.isEmpty()) {
        unexpected << QStringLiteral("confirm: ") + text;
        return false;
    }
    return answers.takeFirst();
}

int ScriptedDialogs::exec(QDialog& dialog)
{
    shown << dialog.windowTitle();
    if (dialogScripts.isEmpty()) {
        unexpected << QStringLiteral("exec: ") + dialog.windowTitle();
        return QDialog::Rejected;
    }
    // The script leaves the queue before it runs, so a dialog opened from inside it takes the next
    // script.
    return dialogScripts.takeFirst()(dialog);
}

bool ScriptedDialogs::openDocument(const QString& path)
{
    documents << path;
    return documentResult;
}

QStringList ScriptedDialogs::openFiles(QWidget*, const FileRequest& request)
{
    openRequests << request;
    if (openAnswers.isEmpty()) {
        unexpected << QStringLiteral("open: ") + request.title;
        return {};
    }
    return openAnswers.takeFirst();
}

QString ScriptedDialogs::saveFile(QWidget*, const FileRequest& request)
{
    saveRequests << request;
    if (saveAnswers.isEmpty()) {
        unexpected << QStringLiteral("save: ") + request.title;
        return {};
    }
    return saveAnswers.takeFirst();
}

bool ScriptedDialogs::print(QWidget*, QPrinter& printer)
{
    if (printScripts.isEmpty()) {
        unexpected << QStringLiteral("print");
        return false;
    }
    return printScripts.takeFirst()(printer);
}
