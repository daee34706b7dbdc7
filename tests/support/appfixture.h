// Test fixture: the program's windows in a scratch folder, with scripted dialogs.
#pragma once
#include "app/mainform.h"
#include "app/windows.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

// The five windows, created in a fresh temporary program folder and answered
// by scripted dialogs; torn down again when the fixture goes. Files placed in
// the folder before create() (e.g. a configuration file) are seen at start-up.
class AppFixture {
public:
    AppFixture();
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    void create();
    QString appDir() const { return dir_.path() + QLatin1Char('/'); }
    // Path of a file inside the program folder.
    QString path(const QString& name) const { return dir_.filePath(name); }
    void writeFile(const QString& name, const QByteArray& bytes) const;
    // Runs write their log (into path("results")), as in the program.
    void attachRunLog() const;

    ScriptedDialogs dialogs;
    TMainForm& main() const { return *MainForm; }
    StringGrid& grid() const { return *MainForm->ImageList; }

    // Puts records with these labels and file names into the grid (numbered 1..n).
    void setRecords(const QList<QPair<QString, QString>>& records) const;

private:
    QTemporaryDir dir_;
    QString oldCwd_;
};
