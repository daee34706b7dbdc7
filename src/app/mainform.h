// The main window: image list, buffer display, status line, menu and stored options.
#pragma once
#include "imagelist/stringgrid.h"
#include "settings/options.h"
#include "settings/runprotocol.h"

#include <QMainWindow>

class Dialogs;
class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class StatusLine;

// The main window: the image list, the buffer display, the status line and
// the menu. It owns the list document (shown by the grid) and the stored
// options.
class TMainForm : public QMainWindow {
    Q_OBJECT
    // First, so that the names below refer to it.
    ListDocument* document_;

public:
    // `appDir`: the program's folder with a trailing '/'; empty means the
    // folder of the running program.
    explicit TMainForm(Dialogs& dialogs, const QString& appDir = {});

    // Components.
    StringGrid* ImageList = nullptr;
    QPlainTextEdit* bufferDisplay = nullptr;
    QStatusBar* MainStatusBar = nullptr;

    // Menu items, named by caption.
    QMenu* File1 = nullptr;
    QAction* NewList1 = nullptr;
    QAction* OpenList1 = nullptr;
    QAction* AddImages1 = nullptr;
    QAction* RemoveImages1 = nullptr;
    QAction* SaveList1 = nullptr;
    QAction* SaveListAs1 = nullptr;
    QAction* FillTimes1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* OpenResultsFolder1 = nullptr;
    QAction* OpenResults1 = nullptr;
    QAction* MergeResults1 = nullptr;
    QAction* ResultsFolder1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* Label1 = nullptr;
    QAction* Options1 = nullptr;
    QMenu* Run1 = nullptr;
    QAction* RunTest1 = nullptr;
    QAction* ShowResults1 = nullptr;
    // On the status line after a run whose log was written.
    QAbstractButton* ShowResultsButton = nullptr;
    QAction* RandomOrder1 = nullptr;
    QAction* AskParticipant1 = nullptr;
    QAction* RunSettings1 = nullptr;
    QAction* CheckDisplayTiming1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Help2 = nullptr;
    QAction* About1 = nullptr;

    // The seven stored options (Delimiter, Quoting, PlayMedia, MediaInterval,
    // MediaFile, UseBuffer, BufferSize).
    Options options;
    // The list's rows, file name and current record.
    ListDocument& document() const { return *document_; }
    // The run settings in effect: the list's protocol file, or the user's
    // last settings; a run reads them through its settings source.
    RunProtocol runProtocol;
    QString& ListFileName = document_->ListFileName;
    QString ConfigFileName;
    QString AppDir;

    // Status line: each command replaces its one text; the line shortens a
    // text too long for it, and statusText() is the whole text.
    void setStatus(const QString& text);
    QString statusText() const;

    Dialogs& dialogs() const { return dialogs_; }

    // Image list.
    bool NewList(bool ask);
    void RenumberRecords();

    // Editing the list.
    // True when images were added / rows removed / the label changed.
    bool AddImages();
    bool RemoveImages();
    bool EditLabel(int row);
    void SelectAllRecords();
    void CopyRecords();

    // List files.
    bool SaveList(bool saveAs);
    // With a path: that list, read with the stored options and no dialog.
    bool OpenList(const QString& path = {});
    // The list named on the command line, opened as "Open List" would after
    // OK in the options dialog and Yes to the question.
    bool OpenListAtStart(const QString& path);
    // Asks for a run log and writes its reaction times into the list's
    // records (results/logfill); false when none was chosen.
    bool FillTimesFromLog();

    // Options.
    bool EditOptions();
    // Reads the configuration file into the options during start-up; false
    // (with the options read so far kept) when reading failed.
    bool LoadConfiguration();

    // Run settings: the dialog; true when OK changed the settings in effect.
    bool EditRunSettings();

    // Test run.
    void RunTest();
    bool ShowCurrentImage();
    // Shows the current record's picture from the image buffer, loading a
    // new batch on a miss; returns whether the picture is on screen.
    bool FillImageBuffer();
    // Takes the rest of the batch FillImageBuffer began into the buffer, in
    // order, as far as it is decoded (it is decoded in the background), and
    // at least its next `needed` pictures (all when negative), decoding
    // them now if need be. Lists the batch once all of it is in. These are
    // the run session's (testrun/runsession.h).
    void FillRestOfImageBuffer(qsizetype needed = -1);
    static bool IsVideoFile(const QString& fileName);

    // Menu handlers: each calls one routine.
    void NewList1Click();
    void OpenList1Click();
    void AddImages1Click();
    void RemoveImages1Click();
    void SaveList1Click();
    void SaveListAs1Click();
    void FillTimes1Click();
    void Print1Click();
    void OpenResultsFolder1Click();
    void OpenResults1Click();
    void MergeResults1Click();
    void ResultsFolder1Click();
    void Exit1Click();
    void Copy1Click();
    void SelectAll1Click();
    void Label1Click();
    void Options1Click();
    void RunTest1Click();
    void ShowResults1Click();
    void RandomOrder1Click();
    void AskParticipant1Click();
    void RunSettings1Click();
    void CheckDisplayTiming1Click();
    void Help2Click();
    void About1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    // Asks before the window closes; true when it may close.
    bool FormCloseQuery();
    void buildMenu();
    // A command's outcome, when it has one to tell (a cancelled dialog has none).
    void reportOutcome(const QString& text);

    Dialogs& dialogs_;
    StatusLine* statusLabel_ = nullptr;
};
