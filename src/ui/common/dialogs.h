// Every question, file dialog and desktop hand-over, behind an interface tests answer.
#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;

// Everything that asks the user something or hands work to the desktop goes
// through here, so tests can answer in place of a person.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Confirmation box with Yes and No; Yes is the default, Esc answers No.
    // True only for Yes.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;

    // Runs a modal window and returns its result (QDialog::Accepted or Rejected).
    virtual int exec(QDialog& dialog) = 0;

    // Hands a document to the desktop's default viewer; false when that failed.
    virtual bool openDocument(const QString& path) = 0;
    // The same, for callers that want to hear of a viewer that starts but
    // cannot show the document: `failed` runs, at once or later, when the
    // document could not be shown. By default only a failed hand-over counts.
    virtual void viewDocument(const QString& path, const std::function<void()>& failed)
    {
        if (!openDocument(path))
            failed();
    }

    // File dialogs. An empty result (or list) means the user cancelled.
    struct FileRequest {
        QString title;
        QStringList filters;   // "Description (*.ext *.ext2)", first is selected
        QString directory;     // start folder; empty = working directory
        QString fileName;      // preselected name
        bool multiple = false; // open: several files at once
        bool mustExist = true; // open: only existing files
        bool preview = false;  // open: show a picture preview pane
        bool orFolder = false; // open several: or the whole folder shown, answered as its path
        bool folder = false;   // open: a folder instead of files
    };
    virtual QStringList openFiles(QWidget* parent, const FileRequest& request) = 0;
    virtual QString saveFile(QWidget* parent, const FileRequest& request) = 0;

    // Print dialog offering the printers and printing to a file; the choices
    // go into `printer`. False when the user cancelled.
    virtual bool print(QWidget* parent, QPrinter& printer) = 0;
};

// The real dialogs, built on Qt's message boxes and file dialogs.
class QtDialogs : public Dialogs {
public:
    bool confirm(QWidget* parent, const QString& text) override;
    int exec(QDialog& dialog) override;
    bool openDocument(const QString& path) override;
    // Runs the desktop's opener (xdg-open) and watches its exit status: it
    // ends with an error when no viewer is installed or the viewer fails.
    void viewDocument(const QString& path, const std::function<void()>& failed) override;
    QStringList openFiles(QWidget* parent, const FileRequest& request) override;
    QString saveFile(QWidget* parent, const FileRequest& request) override;
    bool print(QWidget* parent, QPrinter& printer) override;
};
