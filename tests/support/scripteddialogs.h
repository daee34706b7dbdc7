// Test dialogs answered from queues a test fills, noting what the program asked.
#pragma once
#include "common/dialogs.h"

#include <QList>

#include <functional>

// Answers questions and dialogs from queues that a test fills, and records
// what the program asked.
class ScriptedDialogs : public Dialogs {
public:
    // confirm(): answers taken in order; none left counts as No and is noted.
    QList<bool> answers;
    QStringList questions;

    // exec(): each script gets the dialog and returns its result; none left
    // rejects. `shown` records the window titles.
    QList<std::function<int(QDialog&)>> dialogScripts;
    QStringList shown;

    // File dialogs: answers taken in order; none left = cancelled.
    QList<QStringList> openAnswers;
    QList<FileRequest> openRequests;
    QStringList saveAnswers;
    QList<FileRequest> saveRequests;

    // openDocument(): paths handed over, and the result to give.
    QStringList documents;
    bool documentResult = true;

    // print(): each script may set up the printer (e.g. a PDF file) and
    // answers whether the user chose to print; none left cancels.
    QList<std::function<bool(QPrinter&)>> printScripts;

    // Calls that found no queued answer.
    QStringList unexpected;

    bool confirm(QWidget* parent, const QString& text) override;
    int exec(QDialog& dialog) override;
    bool openDocument(const QString& path) override;
    QStringList openFiles(QWidget* parent, const FileRequest& request) override;
    QString saveFile(QWidget* parent, const FileRequest& request) override;
    bool print(QWidget* parent, QPrinter& printer) override;
};
