// A run log's figures: the run's facts, times per label and responses in order.
#pragma once
#include "results/logreader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A run log's figures: the run's facts, the times per label and the
// responses in the order they were made. Everything here reads the log and
// never changes it; the anticipation threshold only decides what is counted
// and marked.
namespace runresults {

// The threshold a results window starts with: a response faster than this
// is counted as a possible anticipation.
inline constexpr int kDefaultThresholdMs = 100;

// One line of the log.
struct Visit {
    int position = 0; // presentation order: the `position` column, or the line's order
    int run = 0;      // the run it belongs to: its place in Log::runs
    QString record;   // the record's number as written
    QString label;
    bool shown = false;
    bool press = false;       // left by the subject's press
    bool timeout = false;     // the response window passed (`response` "timeout")
    std::optional<qint64> ms; // `reaction_ms`
    // `correct`: whether the response was the label's correct one; empty
    // where the log has no such column or the cell says neither.
    std::optional<bool> correct;
};

// One run of a log: a merged table holds several. A run is its start, its
// computer and its list together, so that two computers starting in the same
// second, or one computer's runs of two lists, stay apart.
struct Run {
    QString start;       // `run_start` as written (ISO 8601)
    QString host;        // `host`; empty when the log has none
    QString list;        // the list the run presented
    QString participant; // its first line's; empty when none was given
};

struct Log {
    QString fileName;    // the file's own name
    QString list;        // the list the (first) run presented
    QString participant; // the first line's; empty when the log has none
    QString start;       // the first run's start as written (ISO 8601)
    QList<Run> runs;     // in order of their first lines (a merged table has several)
    QList<Visit> visits; // in the file's order
    // Lines passed over as not whole (cut off or damaged); the rest are read.
    logreader::Skipped skipped;

    // The different lists and participant codes of the runs, in the runs'
    // order; a run without a participant code gives an empty one.
    QStringList lists() const;
    QStringList participants() const;
};

struct Read {
    Log log;
    // Empty when the file is a run log; otherwise a message for the operator
    // that names the file.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The log held in `bytes`, the file being called `fileName`. Columns are
// found by name, in any order; columns this program does not know are
// passed over. Needed: `record`, `shown`, `response` and `reaction_ms`; a
// column named twice is refused, since either could be the one meant.
Read parseLog(const QByteArray& bytes, const QString& fileName);

// The same for a file on disk, read in pieces: what is held is the visits,
// never the file's text.
Read readLog(const QString& path);

// The list's name as a log's file name holds it: the name before the run's
// start ("demo_2026-12-16_101502-2.csv" is "demo"), less a participant code
// or a computer name that the log names and that stands just before it.
QString listFromFileName(const QString& fileName, const QStringList& alsoInName = {});

// The reaction times of one label, in milliseconds.
struct Stats {
    QString label;
    int n = 0;
    std::optional<double> mean;
    std::optional<double> median;
    std::optional<double> sd; // sample standard deviation (n - 1): none for fewer than two
    std::optional<qint64> min;
    std::optional<qint64> max;
    int anticipations = 0; // times under the threshold
    // Responses the log judged (`correct` yes or no), and visits whose
    // response window passed; a timeout has no time.
    int correct = 0;
    int incorrect = 0;
    int timeouts = 0;
    // correct / (correct + incorrect); empty where none was judged.
    std::optional<double> accuracy() const
    {
        return correct + incorrect > 0 ? std::optional<double>(double(correct) / double(correct + incorrect)) : std::nullopt;
    }
};

// The figures of a list of times. Times under `thresholdMs` are counted as
// anticipations.
Stats stats(const QString& label, const QList<qint64>& times, int thresholdMs);

// One point of the plot: a record's outcome.
struct Point {
    int position = 0;
    QString record;
    QString label;
    bool shown = false;
    std::optional<qint64> ms; // the press's time; none for a record not answered by a press
    int run = 0;              // the run's place among the log's runs (0 for the first)
};

struct Results {
    int shown = 0;    // records on the screen
    int notShown = 0; // records whose picture was never shown
    int anticipations = 0;
    int thresholdMs = kDefaultThresholdMs;
    QList<Point> points; // in presentation order
    QList<Stats> labels; // in order of first appearance
    Stats all;           // every label together
    // Each label's times in ascending order (as `labels`), and all of them:
    // a new threshold is counted from these without going through the log.
    QList<QList<qint64>> sortedTimes;
    QList<qint64> allSorted;

    // A response under the threshold: a possible anticipation.
    bool anticipation(const Point& p) const { return p.ms && *p.ms < thresholdMs; }
};

// Each record counts once in each run, with its last presentation: after
// Restart a record shown again is counted as the table keeps it, with the
// later time. Its time counts when the picture was shown and the subject
// pressed; a shown record's `correct` and its timeout count beside the
// times. A label is listed once it has a time, a judged response or a
// timeout. Runs follow one another in the order of Log::runs. With
// `participant`, only the runs of that participant code count (an empty code:
// the runs without one). Takes time in proportion to the log's lines (and
// their sorting).
Results summarize(const Log& log, int thresholdMs, const std::optional<QString>& participant = std::nullopt);

// The same results counted under another threshold, in time that grows
// with the number of labels only.
void setThreshold(Results& results, int thresholdMs);

// The per-label table as CSV (comma, CR LF, numbers with a decimal point),
// one row per label and a last row "(all)"; the judged responses, the
// accuracy (a fraction) and the timeouts follow the times' columns.
QByteArray statsCsv(const Results& results);

// The figure as the window shows it: one decimal for the mean, median and
// SD, whole milliseconds for the rest; empty when there is none.
QString shownNumber(const std::optional<double>& value);
// The accuracy as the window shows it ("75.0%"); empty when there is none.
QString shownPercent(const std::optional<double>& fraction);

} // namespace runresults
