// The run log: one CSV file per run in the results folder, one line per visit.
#pragma once
#include "common/logtime.h"
#include "testrun/runevents.h"
#include "testrun/runsidecar.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class RunLog;

#include <sys/types.h>


// The run log: one CSV file per run in the results folder, one line per
// visit, each line on disk before the next picture is shown, so that a
// session killed at any moment keeps every response made before it.
//
// The file is UTF-8, comma-separated, lines ended by CR LF, a cell quoted
// only when it holds a comma, a quotation mark, CR or LF (the mark then
// doubled). Numbers are bare, absent values empty, so statistics tools read
// the millisecond columns as numbers without being told.
namespace runlog {

// The per-user results folder.
QString defaultFolder();

// The results folder the user chose (kept per user, apart from the
// configuration file), or defaultFolder().
QString storedFolder();
// Keeps `folder` as the user's choice; the default folder clears the choice.
// False when it could not be kept.
bool storeFolder(const QString& folder);

// `text` with the characters a file name cannot hold (control characters
// and `/ \ : * ? " < > |`) replaced by `replacement`.
QString fileNameSafe(const QString& text, QChar replacement);

// This computer's name as it goes into a log's name and its `host` column:
// characters that a file name cannot hold, here or on a shared folder
// (`/ \ : * ? " < > |` and control characters), become "-".
QString hostName(const QString& machineHostName);
QString hostName();

// The first line of every log.
QByteArray header();

// A cell as the log writes it: quoted when it holds a comma, a quotation
// mark or a line end, the mark then doubled.
QString cell(const QString& text);
// Cells as one line of a log: each quoted by that rule, comma-separated, ended
// by CR LF, in UTF-8.
QByteArray row(const QStringList& cells);

// One visit's line. `runStart` is the run's start, `host` the computer's
// name and `participant` the participant code (empty for none), as written
// in every line of the run.
QByteArray line(const QString& runStart, const runevents::Visit& visit, const QString& host = QString(),
                const QString& participant = QString());

// A time as ISO 8601 with milliseconds and its offset from UTC
// ("2026-12-16T10:15:02.120+01:00"), as the display check writes it too.
using logtime::isoTime;

// The longest file name, in bytes, that the file systems take.
constexpr int kNameMax = 255;

// The log's file name: the list's base name ("untitled" for a list never
// saved), the participant code when there is one (participant::fileNamePart),
// the computer's name when known, and the run's start to the second; from the
// second attempt on a number tells files of the same second apart
// ("demo_P07_lab-pc1_2026-12-16_101502-2.csv"). Computers that share a
// results folder thus never take each other's names. A list name too long
// for that is cut between two characters (a computer's name or a code longer
// than 64 bytes too), so that every name, and its sidecar's (".json" for
// ".csv"), stays within kNameMax bytes of UTF-8 whatever the attempt.
QString fileName(const QString& listFileName, const QDateTime& start, int attempt = 1,
                 const QString& host = QString(), const QString& participant = QString());

// The most attempts at a free name among runs of the same second.
constexpr int kMaxAttempts = 1000;

// Forces what was written to a file onto the disk, on a thread of its own.
class DiskSync;

} // namespace runlog

// Writes a log for every run it hears of. Each line is written to the file
// before visitEnded returns, so it survives the program being killed at any
// moment after; forcing it onto the disk (against a power cut) follows at
// once on a thread of its own, since that takes milliseconds the subject
// would otherwise spend looking at the previous picture. A failure to create
// or write the file never reaches the run: the log stops, later visits cost
// nothing, and the summary says so. A write that fails takes back what it
// wrote of its line, so the file always ends with a whole line.
//
// Beside the log it writes its sidecar (testrun/runsidecar.h) when the log
// is made and again when the run ends; a sidecar that cannot be written is
// said in the summary and stops nothing.
class RunLog : public runevents::Listener {
public:
    explicit RunLog(QString folder = runlog::defaultFolder(), QString host = runlog::hostName());
    ~RunLog() override;
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    QString folder() const { return folder_; }
    // Takes effect at the next run.
    void setFolder(const QString& folder) { folder_ = folder; }
    // The computer's name in the log's name and lines; takes effect at the
    // next run.
    QString host() const { return host_; }
    void setHost(const QString& host) { host_ = host; }
    // The participant code of the next run (empty for none): in the log's
    // name and its lines.
    QString participant() const { return participant_; }
    void setParticipant(const QString& code) { participant_ = code; }

    // What the next run's sidecar says beyond what the log knows itself:
    // the program, the settings, the order and its seed, the screen.
    void setRunFacts(const runsidecar::Facts& facts) { facts_ = facts; }
    // The screen as the run window found it at the end (the window was on
    // screen then, and its presenter may have fallen back to paint): for the
    // sidecar written when the run ends.
    void setScreen(const runsidecar::Screen& screen) { facts_.screen = screen; }
    // The last run's sidecar; empty when its log could not be made.
    QString sidecarPath() const { return sidecarPath_; }
    // Writing the last run's sidecar failed.
    bool sidecarFailed() const { return sidecarFailed_; }

    // The last run's file, or the folder when no file could be made there;
    // empty before the first run.
    QString filePath() const { return path_; }
    // Writing the last run's log failed (known for certain once it ended).
    bool failed() const { return failed_; }

    void runStarted(const QDateTime& start, const QString& listFileName) override;
    void visitEnded(const runevents::Visit& visit) override;
    // Waits until every line is on the disk and closes the file.
    void runEnded() override;
    // "Results saved to <file name>." or "Error saving results to <path>!",
    // and "Error saving run details to <path>!" after it when the sidecar
    // could not be written.
    QString summary() const override;

private:
    // Appends the bytes to the file; false on any failure, after which the
    // file ends where it ended before.
    bool append(const QByteArray& bytes);
    void close();
    void writeSidecar();

    QString folder_;
    QString host_;
    QString participant_;
    QString runParticipant_;
    QString path_;
    QString runStart_;
    int fd_ = -1;
    off_t size_ = 0; // bytes of whole lines in the file
    std::unique_ptr<runlog::DiskSync> sync_;
    bool started_ = false;
    bool failed_ = false;
    runsidecar::Facts facts_;
    runsidecar::Sidecar sidecar_;
    QString sidecarPath_;
    bool sidecarFailed_ = false;
    // For the sidecar's figures: each shown onset's measured refresh, and
    // each record's last visit (shown, timed out).
    QList<double> refreshes_;
    QHash<QString, QPair<bool, bool>> lastVisits_;
};
