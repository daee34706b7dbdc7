// Onset markers: a code byte on a serial port at each onset and response, for EEG amplifiers and eye trackers.
#include "testrun/onsetmarkers.h"

#include <QSerialPort>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// Turns visits and responses into single bytes on a serial port and keeps account of what did not
// go out. onset() maps a visit to a code through codeFor(), send() writes it and arms a timer, and
// resetNow() later writes the 0 byte. A failed write leaves the port's error text in failure_;
// while that is non-empty, stopped() holds and further sends are skipped, and summary() reports it
// with the collected records. The port must be open before codes are sent and must outlive
// OnsetMarkers, whose destructor may still write to it.
qint64 monotonicUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// Zero is excluded because it is the byte that resets the lines, and 255 is the most one byte can
// hold.
bool isCode(int code)
{
    return code >= 1 && code <= 255;
}

// "4, 9" or "1, 2, ..., 10 and 2 more", in the order the records came.
QString recordList(const QStringList& records)
{
    constexpr qsizetype kNamed = 10;
    QString list = records.mid(0, kNamed).join(QStringLiteral(", "));
    if (records.size() > kNamed)
        list += QStringLiteral(" and %1 more").arg(records.size() - kNamed);
    return list;
}

} // namespace

SerialMarkerPort::SerialMarkerPort() = default;

SerialMarkerPort::~SerialMarkerPort()
{
    close();
}

QString SerialMarkerPort::open(const QString& path, int baud)
{
    // A port still held from an earlier call is released first, so the same device can be opened
    // again.
    close();
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(path);
    port_->setBaudRate(baud);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    // Write only: what a trigger box might send back is not read.
    if (!port_->open(QIODevice::WriteOnly)) {
        // The text is copied before reset() destroys the object that supplies it.
        error_ = port_->errorString();
        port_.reset();
        // An empty return means success, so a failure without a text of its own still needs a
        // non-empty one.
        return error_.isEmpty() ? QStringLiteral("unknown error") : error_;
    }
    error_.clear();
    return {};
}

bool SerialMarkerPort::write(const QByteArray& bytes)
{
    if (!port_) {
        error_ = QStringLiteral("the port is not open");
        return false;
    }
    // The descriptor is non-blocking: the driver takes the bytes now or
    // says it cannot.
    const int fd = int(port_->handle());
    // The device may take only part of the bytes; done counts those taken, and the next call
    // continues from there.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        // Giving up here instead of waiting keeps a full device from holding up the caller.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            error_ = QStringLiteral("the device takes no more bytes");
        else
            error_ = n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("nothing was written");
        return false;
    }
    return true;
}

void SerialMarkerPort::close()
{
    if (port_)
        port_->close();
    port_.reset();
}

OnsetMarkers::OnsetMarkers(MarkerPort& port, const RunProtocol& protocol)
    : port_(port), protocol_(protocol)
{
    // One code gets one 0 byte, so the timer must not repeat.
    reset_.setSingleShot(true);
    reset_.setTimerType(Qt::PreciseTimer);
    connect(&reset_, &QTimer::timeout, this, &OnsetMarkers::resetNow);
}

OnsetMarkers::~OnsetMarkers()
{
    finish();
}

std::optional<int> OnsetMarkers::codeFor(const runevents::Visit& visit) const
{
    int code = 0;
    switch (protocol_.markerCode) {
    case protocol::MarkerCode::Record: {
        bool ok = false;
        // " 12 " gives 12, while "12a" or an empty record does not parse and so has no code.
        code = visit.record.trimmed().toInt(&ok);
        if (!ok)
            return {};
        break;
    }
    case protocol::MarkerCode::Position:
        code = visit.position;
        break;
    case protocol::MarkerCode::Label: {
        const auto& codes = protocol_.markerCodes;
        const auto found = std::find_if(codes.begin(), codes.end(), [&](const auto& c) { return c.first == visit.label; });
        if (found == codes.end())
            return {};
        code = found->second;
        break;
    }
    }
    // Without this check, position 256 would be cut to the byte 0 and look like a reset.
    if (!isCode(code))
        return {};
    return code;
}

std::optional<qint64> OnsetMarkers::onset(const runevents::Visit& visit)
{
    if (stopped()) {
        // When a response or a reset failed, no record was noted at that moment; the first onset
        // afterwards fills it in, and later ones leave it alone.
        if (stoppedAt_.isEmpty())
            stoppedAt_ = visit.record;
        return {};
    }
    const std::optional<int> code = codeFor(visit);
    // A missing code skips this marker without stopping the rest, and a record shown repeatedly is
    // listed once.
    if (!code) {
        if (!noCode_.contains(visit.record))
            noCode_ << visit.record;
        return {};
    }
    const std::optional<qint64> written = send(*code);
    if (!written) {
        stoppedAt_ = visit.record;
        return {};
    }
    lastSent_ = visit.record;
    return written;
}

void OnsetMarkers::response(const runevents::Visit&)
{
    // A failure here sets failure_ inside send() but names no record, since stoppedAt_ belongs to
    // onsets.
    if (!stopped() && protocol_.markerResponseCode && isCode(*protocol_.markerResponseCode))
        send(*protocol_.markerResponseCode);
}

std::optional<qint64> OnsetMarkers::send(int code)
{
    // A code that comes while the last one's reset is due replaces it; its
    // own reset follows.
    reset_.stop();
    // The cast keeps the low eight bits, so code 200 goes out as 0xC8 even where char is signed.
    if (!port_.write(QByteArray(1, char(code)))) {
        failure_ = port_.error();
        return {};
    }
    // Read before the reset's timer starts, so that the reset is due at
    // least markerResetMs after this moment.
    const qint64 written = monotonicUs();
    if (protocol_.markerResetMs > 0)
        reset_.start(protocol_.markerResetMs);
    return written;
}

void OnsetMarkers::resetNow()
{
    // finish() can call this before the timer has fired; stopping it prevents a second 0 byte.
    reset_.stop();
    if (stopped())
        return;
    if (!port_.write(QByteArray(1, '\0')))
        failure_ = port_.error();
}

void OnsetMarkers::finish()
{
    // An inactive timer means no reset is due, so calling this again, as the destructor does,
    // writes nothing.
    if (reset_.isActive())
        resetNow();
}

QString OnsetMarkers::summary() const
{
    QStringList sentences;
    if (!noCode_.isEmpty())
        sentences << QStringLiteral("No marker sent for %1 %2: no code from 1 to 255.")
                         .arg(noCode_.size() == 1 ? QStringLiteral("record") : QStringLiteral("records"),
                              recordList(noCode_));
    if (stopped()) {
        // The most exact place known is named: the onset that was lost, else the last one that
        // went out, else none.
        if (!stoppedAt_.isEmpty())
            sentences << QStringLiteral("Markers stopped at record %1: %2.").arg(stoppedAt_, failure_);
        else if (!lastSent_.isEmpty())
            sentences << QStringLiteral("Markers stopped after record %1: %2.").arg(lastSent_, failure_);
        else
            sentences << QStringLiteral("Markers stopped: %1.").arg(failure_);
    }
    return sentences.join(QLatin1Char(' '));
}

namespace markers {
QString openFailedText(const QString& port, const QString& reason)
{
    return QStringLiteral("Marker port %1 could not be opened: %2. The run was not started.").arg(port, reason);
}
} // namespace markers
