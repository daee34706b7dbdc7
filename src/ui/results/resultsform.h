// The "Results" window: a run log's facts, times per label, plot and threshold; a merged table's runs.
#pragma once
#include "results/runresults.h"

#include <QWidget>

class Dialogs;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;
class ResultsStatsModel;

// The plot of a results window, drawn by resultsplot.
class ResultsPlotView : public QWidget {
    Q_OBJECT
public:
    explicit ResultsPlotView(QWidget* parent = nullptr);
    // Draws `results`, which must outlive the view (the window's own).
    void setResults(const runresults::Results* results);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const runresults::Results* results_ = nullptr;
};

// "Results": one run log at a glance. The run's facts, the reaction times per
// label, the plot, and the anticipation threshold, which recounts and
// redraws but never touches the log; the plot and the table can be saved.
// A table of several runs (Merge Results) also lists its runs and lets the
// figures be those of one participant or of all. A window of its own beside
// the main window, deleted when closed.
class TResultsForm : public QWidget {
    Q_OBJECT
public:
    // `path` is the log's file, read already into `log`.
    TResultsForm(Dialogs& dialogs, runresults::Log log, const QString& path, QWidget* parent = nullptr);
    // Gives the log's memory back to the system.
    ~TResultsForm() override;

    QLabel* listValue = nullptr;
    QLabel* participantValue = nullptr;
    QLabel* startValue = nullptr;
    QLabel* shownValue = nullptr;
    QLabel* notShownValue = nullptr;
    QSpinBox* thresholdSpin = nullptr;
    QLabel* anticipationsValue = nullptr;
    // A table of several runs only (otherwise null): one row per run, and
    // whose runs the figures and the plot are of (all first, then each
    // participant code as the runs give them).
    QTableWidget* runsTable = nullptr;
    QComboBox* participantChoice = nullptr;
    // One row per label and "All labels" last, over results().
    QTableView* statsTable = nullptr;
    ResultsPlotView* plot = nullptr;
    QPushButton* savePngButton = nullptr;
    QPushButton* saveSvgButton = nullptr;
    QPushButton* saveCsvButton = nullptr;
    QPushButton* bidsButton = nullptr;
    QPushButton* closeButton = nullptr;
    // What the last save said.
    QLabel* statusText = nullptr;

    QString logPath() const { return path_; }
    const runresults::Results& results() const { return results_; }

    // Asks for a file and saves the plot (PNG, SVG) or the table (CSV);
    // false when nothing was saved.
    bool savePlotPng();
    bool savePlotSvg();
    bool saveTableCsv();
    // Asks for the output folder, then the stimuli folder, and writes the
    // log's BIDS events there (results/bidsevents); false when nothing was
    // written.
    bool exportBidsEvents();

private:
    void recount();
    void chooseParticipant(int index);
    bool saveAs(int kind);
    void fitTable();

    Dialogs& dialogs_;
    QString fileName_;
    QString path_;
    // A table of several runs keeps its lines for a participant's figures;
    // a single run's go once its figures are worked out.
    runresults::Log log_;
    // Worked out once from the log (and again for another participant's); the
    // threshold only recounts it.
    runresults::Results results_;
    QString chosen_; // the participant code the figures are of, when one is chosen
    ResultsStatsModel* statsModel_ = nullptr;
};
