// The run log's sidecar: a JSON file beside each log with the program, the settings, the order and the screen.
#pragma once
#include "settings/runsettings.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

// Beside each run log `<name>.csv` a `<name>.json` that says what the log's
// lines do not: which program ran it, every setting in effect, the order and
// its seed, and the screen, so that a methods section can be written from it
// and the run repeated. Written when the log is created and again when the
// run ends, then with the refresh period measured and the counts.
namespace runsidecar {

// The subject's screen as the run window found it.
struct Screen {
    QString name;
    QSize sizePx; // the whole screen, in the display's own pixels
    double devicePixelRatio = 1.0;
    bool fullScreen = false;
    QString onsetMethod; // presentation::methodName of the run window's presenter
};

// What the program hands the run log at a run's start: what the log cannot
// know of itself.
struct Facts {
    QString program;
    QString version;
    // The protocol file that gave the run's protocol; empty when there is
    // none and the user's last settings applied.
    QString protocolFile;
    RunSettings settings;
    bool randomOrder = false;
    // The run's seed (RunTiming::seed): its order's, and its gaps'.
    std::uint64_t seed = 0;
    Screen screen;
};

// Everything the sidecar holds.
struct Sidecar {
    Facts facts;
    QString host;
    QString runStart; // as the log's run_start
    QString logFile;  // the log's file name
    QString list;     // the list file, empty for a list never saved
    QString participant;
    bool ended = false; // the run has ended: the figures below are known
    // The median of the onsets' measured refresh periods; empty when no
    // onset measured one.
    std::optional<double> refreshMs;
    int visits = 0;
    // Each record counts once, with its last visit (as the results window
    // counts it): its picture shown, its response window passed.
    int recordsShown = 0;
    int timedOut = 0;
};

// The sidecar's path beside a log: its name with ".json" for ".csv".
QString pathForLog(const QString& logPath);

// The protocol file beside the list when it exists, else empty.
QString protocolFileFor(const QString& listFileName);

// The median of `values`; empty for none.
std::optional<double> median(QList<double> values);

// The sidecar's text: UTF-8 JSON, indented, keys in a fixed order.
QByteArray json(const Sidecar& sidecar);

// Writes it whole or not at all (common/atomicfile); false on failure.
bool write(const QString& path, const Sidecar& sidecar);

} // namespace runsidecar
