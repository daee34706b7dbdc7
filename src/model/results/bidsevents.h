// Run logs as BIDS events files: <base>_events.tsv and its <base>_events.json.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// A run log as a BIDS events file (`<base>_events.tsv`) and its sidecar
// (`<base>_events.json`, each column described), so that EEG, MEG and fMRI
// pipelines take the run's pictures as events.
//
// - Events are the visits whose picture was shown, with their onset in
//   seconds from the run's start (`onset_us`, the run's steady clock, the
//   same base as `marker_us`). Visits not shown had no onset: they are left
//   out and counted.
// - A table of several runs (Merge Results) gives one file with a `run`
//   column (1, 2, ... in the order of the runs' first lines); the rows are
//   sorted by run, then by onset. A single log's run is run 1.
// - `stim_file` is the picture's path relative to the stimuli folder; a
//   picture outside it, or every picture when no folder is named, keeps its
//   absolute path as the log holds it.
// - Cells are tab-separated, UTF-8, lines ended by LF, numbers with a point,
//   `n/a` for empty.
namespace bidsevents {

// The columns, in the file's order.
QStringList columns();

// The base both files take for a log: its name without the extension, less
// a trailing "_events" (a log already named as BIDS names events keeps its
// name: "sub-01_task-rt_events.csv" gives "sub-01_task-rt").
QString baseName(const QString& logPath);

struct Events {
    QByteArray tsv;
    QByteArray json;
    int events = 0;  // rows
    int leftOut = 0; // visits without an onset (not shown)
    int runs = 0;
    // Empty when the bytes are a run log; otherwise why not, following the
    // file's name ("is not a run log: it has no column \"shown\"").
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The events of the log held in `bytes`. `stimuliFolder` may be empty.
Events make(const QByteArray& bytes, const QString& stimuliFolder);

struct Exported {
    QStringList written; // the files written, .tsv and .json of each log
    int logs = 0;
    int events = 0;
    int leftOut = 0;
    // Empty on success; otherwise the message for the operator, naming the
    // file ("Error reading /x/demo.csv!").
    QString error;
    bool ok() const { return error.isEmpty(); }
    // "24 events of demo_2026-12-16_101502.csv written to <out>/demo_2026-12-16_101502_events.tsv."
    // or "72 events of 3 run logs written to <out>.", then " 2 visits not
    // shown left out." when any were; the error when there is one.
    QString text;
};

// Reads every log first, then writes each one's pair into `outputFolder`
// (made when missing), each file whole or not at all (common/atomicfile).
// Nothing is written when a log cannot be read or is no run log, or when
// two logs would write the same files.
Exported exportLogs(const QStringList& logPaths, const QString& outputFolder, const QString& stimuliFolder);

} // namespace bidsevents
