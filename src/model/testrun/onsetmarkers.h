// Onset markers: a code byte on a serial port at each onset and response, for EEG amplifiers and eye trackers.
#pragma once
#include "settings/runprotocol.h"
#include "testrun/runevents.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class QSerialPort;

// The port the marker bytes go out on: a serial device in the program, a
// fake in tests.
class MarkerPort {
public:
    virtual ~MarkerPort() = default;
    // Opens the device at `path` (8 data bits, no parity, one stop bit, no
    // flow control). The reason it could not be opened, empty when it is open.
    virtual QString open(const QString& path, int baud) = 0;
    // Hands `bytes` to the device now, before returning; false when they
    // could not be written (error() says why).
    virtual bool write(const QByteArray& bytes) = 0;
    virtual QString error() const = 0;
    virtual void close() = 0;
};

// A serial device through Qt Serial Port. Bytes are written on the port's
// own file descriptor, so they leave at once: QSerialPort::write only queues
// them for the event loop.
class SerialMarkerPort : public MarkerPort {
public:
    SerialMarkerPort();
    ~SerialMarkerPort() override;
    QString open(const QString& path, int baud) override;
    bool write(const QByteArray& bytes) override;
    QString error() const override { return error_; }
    void close() override;

private:
    std::unique_ptr<QSerialPort> port_;
    QString error_;
};

// Sends the protocol's marker codes over a port that is open: at each onset
// the record's code (its number, its position in the run's order, or its
// label's code), at a response that counts the response code, and after
// each code a 0 byte once markerResetMs have passed. A port that fails
// stops the markers for the rest of the run; the run goes on.
class OnsetMarkers : public QObject, public runevents::Markers {
public:
    OnsetMarkers(MarkerPort& port, const RunProtocol& protocol);
    ~OnsetMarkers() override;

    std::optional<qint64> onset(const runevents::Visit& visit) override;
    void response(const runevents::Visit& visit) override;
    // The run is over: a reset still due is sent now, so that the trigger
    // lines are low when the port closes.
    void finish();

    // The code for `visit` by the protocol, empty when it has none in 1-255.
    std::optional<int> codeFor(const runevents::Visit& visit) const;
    // The status line's sentences after the run: records that had no code,
    // and where the markers stopped and why; empty when all went out.
    QString summary() const;
    bool stopped() const { return !failure_.isEmpty(); }

private:
    // Writes `code`: the monotonic µs just after it was written, empty when
    // the port failed.
    std::optional<qint64> send(int code);
    void resetNow();

    MarkerPort& port_;
    RunProtocol protocol_;
    QTimer reset_;
    QStringList noCode_;
    // Why the port failed, the last record whose onset code went out before
    // it, and the first record whose onset code did not go out after it.
    QString failure_;
    QString lastSent_;
    QString stoppedAt_;
};

namespace markers {
// The reason for the status line when the run is refused: "Marker port
// /dev/ttyUSB0 could not be opened: No such file or directory. The run was
// not started."
QString openFailedText(const QString& port, const QString& reason);
} // namespace markers
