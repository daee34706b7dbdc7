// Writing the run log: one CSV line per visit, on disk before the next picture shows.
#include "testrun/runlog.h"

#include "testrun/participant.h"
#include "testrun/reactiontime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <QTextBoundaryFinder>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace runlog {
namespace {

using runevents::Response;

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString responseWord(Response response)
{
    switch (response) {
    case Response::Press:
        return QStringLiteral("press");
    case Response::End:
        return QStringLiteral("end");
    case Response::Close:
        return QStringLiteral("close");
    case Response::Restart:
        return QStringLiteral("restart");
    case Response::Timeout:
        return QStringLiteral("timeout");
    case Response::None:
        break;
    }
    return QStringLiteral("none");
}

QString number(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QString();
}

// A cell as it stands in the file: quoted when it holds the delimiter, a
// quotation mark or a line end, the mark then doubled.
QString csvCell(const QString& cell)
{
    const bool quote = cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"'))
                       || cell.contains(QLatin1Char('\r')) || cell.contains(QLatin1Char('\n'));
    if (!quote)
        return cell;
    QString quoted = cell;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool dataSync(int fd)
{
    while (::fdatasync(fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// Makes a new name in the folder last across a power cut; best effort, as
// the lines themselves are what matters.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

class DiskSync {
public:
    // Syncs `fd`, which must stay open until finish() has returned.
    explicit DiskSync(int fd);
    ~DiskSync();
    // Lines were written: have them synced (one sync covers all so far).
    void request();
    // Waits for the syncs asked for so far, then ends the thread.
    void finish();
    // A sync failed.
    bool failed() const
    {
        const std::lock_guard lock(mutex_);
        return failed_;
    }

private:
    void run();

    const int fd_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    quint64 requested_ = 0;
    quint64 synced_ = 0;
    bool stop_ = false;
    bool failed_ = false;
    std::thread thread_; // last, so it starts with everything above ready
};

DiskSync::DiskSync(int fd)
    : fd_(fd), thread_([this] { run(); })
{
}

DiskSync::~DiskSync()
{
    finish();
}

void DiskSync::request()
{
    {
        const std::lock_guard lock(mutex_);
        ++requested_;
    }
    wake_.notify_one();
}

void DiskSync::finish()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void DiskSync::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return requested_ != synced_ || stop_; });
        if (requested_ == synced_)
            return; // stopped with everything on the disk
        // One sync covers every line written before it starts.
        const quint64 upTo = requested_;
        lock.unlock();
        const bool ok = dataSync(fd_);
        lock.lock();
        synced_ = upTo;
        if (!ok)
            failed_ = true;
    }
}

QString defaultFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/results");
}

QByteArray header()
{
    return QByteArrayLiteral("run_start,record,label,file,shown,response,reaction_text,reaction_ms,onset_ms,"
                             "response_ms,buffer_hit,onset_mode,frame,frames_missed,refresh_ms,vsync,onset_us,"
                             "response_us,host,position,order_seed,participant,media_failed,ready_ahead,gap_ms,"
                             "early_presses,response_key,correct,offset_us,marker_us\r\n");
}

QByteArray line(const QString& runStart, const runevents::Visit& visit, const QString& host,
                const QString& participant)
{
    const std::optional<presentation::Onset>& onset = visit.onset;
    const QStringList cells = {
        runStart,
        visit.record,
        visit.label,
        visit.file,
        yesNo(visit.shown),
        responseWord(visit.response),
        visit.reactionText,
        number(reactiontime::textToMs(visit.reactionText)),
        number(visit.onsetMs),
        number(visit.responseMs),
        yesNo(visit.bufferHit),
        onset ? presentation::methodName(onset->method) : QString(),
        onset && onset->frame ? QString::number(*onset->frame) : QString(),
        onset ? QString::number(onset->framesMissed) : QString(),
        onset && onset->refreshMs ? QString::number(*onset->refreshMs, 'f', 3) : QString(),
        onset ? presentation::vsyncName(onset->vsync) : QString(),
        number(visit.onsetUs),
        number(visit.responseUs),
        host,
        visit.position > 0 ? QString::number(visit.position) : QString(),
        visit.orderSeed ? QString::number(*visit.orderSeed) : QString(),
        participant,
        // Added at the end, so that readers of the earlier columns by
        // position read on.
        yesNo(visit.mediaFailed),
        yesNo(visit.readyAhead),
        visit.gapUs ? QString::number(double(*visit.gapUs) / 1000.0, 'f', 3) : QString(),
        QString::number(visit.earlyPresses),
        visit.responseKey,
        visit.correct ? yesNo(*visit.correct) : QString(),
        number(visit.offsetUs),
        number(visit.markerUs),
    };
    return row(cells);
}

QString cell(const QString& text)
{
    return csvCell(text);
}

QByteArray row(const QStringList& cells)
{
    QString text;
    for (const QString& cell : cells)
        text += csvCell(cell) + QLatin1Char(',');
    text.chop(1);
    text += QStringLiteral("\r\n");
    return text.toUtf8();
}

namespace {

// The longest start of `text` that takes at most `maxBytes` of UTF-8.
QString fitBytes(const QString& text, qsizetype maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    // Cut between two characters as the reader sees them (a letter and its
    // accent, or an emoji, stay whole), at the last boundary that fits.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    for (qsizetype at = boundaries.toNextBoundary(); at > 0; at = boundaries.toNextBoundary()) {
        if (QStringView(text).first(at).toUtf8().size() > maxBytes)
            break;
        kept = at;
    }
    return text.first(kept);
}

} // namespace

QString fileName(const QString& listFileName, const QDateTime& start, int attempt, const QString& host,
                 const QString& participantCode)
{
    QString base = QFileInfo(listFileName).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("untitled");
    // As long as a host name may be; a longer one is no name of the system's.
    constexpr qsizetype kHostMax = 64;
    QString when = QLatin1Char('_') + start.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    if (!host.isEmpty())
        when.prepend(QLatin1Char('_') + fitBytes(host, kHostMax));
    if (const QString code = participant::fileNamePart(participantCode); !code.isEmpty())
        when.prepend(QLatin1Char('_') + fitBytes(code, kHostMax));
    const QString extension = QStringLiteral(".csv");
    // Room for the longest attempt number, so the list's part is the same in
    // every name of the same second, and for the sidecar's longer ".json".
    const qsizetype longestAttempt = QString::number(kMaxAttempts).size() + 1;
    const qsizetype longestExtension = runsidecar::pathForLog(extension).size();
    base = fitBytes(base, kNameMax - when.toUtf8().size() - longestAttempt - longestExtension);
    QString name = base + when;
    if (attempt > 1)
        name += QLatin1Char('-') + QString::number(attempt);
    return name + extension;
}

namespace {
const char* const kFolderKey = "results/folder";

QSettings userSettings()
{
    return QSettings(QStringLiteral("Flickmarrow"), QStringLiteral("Flickmarrow"));
}
} // namespace

QString storedFolder()
{
    const QString folder = userSettings().value(QString::fromLatin1(kFolderKey)).toString();
    return folder.isEmpty() ? defaultFolder() : folder;
}

bool storeFolder(const QString& folder)
{
    QSettings settings = userSettings();
    if (QDir::cleanPath(folder) == QDir::cleanPath(defaultFolder()))
        settings.remove(QString::fromLatin1(kFolderKey));
    else
        settings.setValue(QString::fromLatin1(kFolderKey), folder);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString fileNameSafe(const QString& text, QChar replacement)
{
    QString safe = text;
    for (QChar& c : safe)
        if (c.unicode() < 32 || c.unicode() == 127 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = replacement;
    return safe;
}

QString hostName(const QString& machineHostName)
{
    return fileNameSafe(machineHostName, QLatin1Char('-'));
}

QString hostName()
{
    return hostName(QSysInfo::machineHostName());
}

} // namespace runlog

RunLog::RunLog(QString folder, QString host)
    : folder_(std::move(folder)), host_(std::move(host))
{
}

RunLog::~RunLog()
{
    close();
}

void RunLog::runStarted(const QDateTime& start, const QString& listFileName)
{
    close();
    started_ = true;
    failed_ = false;
    path_ = folder_;
    runParticipant_ = participant_;
    sidecarPath_.clear();
    sidecarFailed_ = false;
    refreshes_.clear();
    lastVisits_.clear();
    try {
        runStart_ = runlog::isoTime(start);
        if (folder_.isEmpty() || !QDir().mkpath(folder_)) {
            failed_ = true;
            return;
        }
        // Created exclusively: a file of an earlier run is never touched,
        // even one of the same second.
        const QDir folder(folder_);
        for (int attempt = 1; fd_ < 0; ++attempt) {
            path_ = folder.filePath(runlog::fileName(listFileName, start, attempt, host_, runParticipant_));
            fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
            if (fd_ < 0 && (errno != EEXIST || attempt == runlog::kMaxAttempts)) {
                failed_ = true;
                return;
            }
        }
        size_ = 0;
        // Before the first picture, so the run may wait for the disk here.
        if (!append(runlog::header()) || !runlog::dataSync(fd_)) {
            failed_ = true;
            close();
            // Not even the header: no file that a tool would take for a log.
            ::unlink(QFile::encodeName(path_).constData());
            return;
        }
        runlog::syncFolder(folder_);
        sync_ = std::make_unique<runlog::DiskSync>(fd_);
        sidecar_ = runsidecar::Sidecar();
        sidecar_.host = host_;
        sidecar_.runStart = runStart_;
        sidecar_.logFile = QFileInfo(path_).fileName();
        sidecar_.list = listFileName.isEmpty() ? QString() : QFileInfo(listFileName).absoluteFilePath();
        sidecar_.participant = runParticipant_;
        sidecarPath_ = runsidecar::pathForLog(path_);
        writeSidecar();
    } catch (...) {
        failed_ = true;
        close();
    }
}

void RunLog::visitEnded(const runevents::Visit& visit)
{
    // The sidecar counts the run's visits even when the log has stopped.
    if (!sidecarPath_.isEmpty() && !sidecar_.ended) {
        try {
            if (visit.shown && visit.onset && visit.onset->refreshMs)
                refreshes_ << *visit.onset->refreshMs;
            ++sidecar_.visits;
            lastVisits_.insert(visit.record, {visit.shown, visit.response == runevents::Response::Timeout});
        } catch (...) {
        }
    }
    if (fd_ < 0 || failed_)
        return;
    try {
        if (!sync_ || sync_->failed() || !append(runlog::line(runStart_, visit, host_, runParticipant_))) {
            failed_ = true;
            return;
        }
        sync_->request();
    } catch (...) {
        failed_ = true;
    }
}

void RunLog::runEnded()
{
    close();
    if (sidecarPath_.isEmpty() || sidecar_.ended)
        return;
    try {
        sidecar_.ended = true;
        sidecar_.refreshMs = runsidecar::median(refreshes_);
        sidecar_.recordsShown = 0;
        sidecar_.timedOut = 0;
        for (const auto& [shown, timedOut] : std::as_const(lastVisits_)) {
            sidecar_.recordsShown += shown;
            sidecar_.timedOut += timedOut;
        }
        writeSidecar();
    } catch (...) {
        sidecarFailed_ = true;
    }
}

void RunLog::writeSidecar()
{
    sidecar_.facts = facts_;
    if (!runsidecar::write(sidecarPath_, sidecar_))
        sidecarFailed_ = true;
}

QString RunLog::summary() const
{
    if (!started_)
        return {};
    // The file by its name, which fits the status line; File > Open Results
    // Folder shows where it is. A failure names the whole path, to be looked
    // into.
    QString text = failed_ ? QStringLiteral("Error saving results to %1!").arg(QDir::toNativeSeparators(path_))
                           : QStringLiteral("Results saved to %1.").arg(QFileInfo(path_).fileName());
    if (sidecarFailed_)
        text += QStringLiteral(" Error saving run details to %1!").arg(QDir::toNativeSeparators(sidecarPath_));
    return text;
}

bool RunLog::append(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // A full disk or a file-size limit may have let part of the line
            // through: a cut line would read as a record with wrong values.
            while (::ftruncate(fd_, size_) != 0 && errno == EINTR) {
            }
            return false;
        }
        data += written;
        left -= written;
    }
    size_ += bytes.size();
    return true;
}

void RunLog::close()
{
    if (sync_) {
        sync_->finish();
        if (sync_->failed())
            failed_ = true;
        sync_.reset();
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
