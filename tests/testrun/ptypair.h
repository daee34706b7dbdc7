// A pseudo-terminal pair standing in for a serial trigger box: markers go to the slave, the test reads the master.
#pragma once
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// Both sides in raw mode, so every byte (0, 10, 255) arrives as written; the
// master does not block, and each byte read carries the monotonic µs of the
// read that brought it.
class PtyPair {
public:
    PtyPair()
    {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            return;
        for (const int fd : {master_, slave_}) {
            termios tio{};
            tcgetattr(fd, &tio);
            cfmakeraw(&tio);
            tcsetattr(fd, TCSANOW, &tio);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        if (const char* name = ttyname(slave_))
            slavePath_ = QString::fromLocal8Bit(name);
    }
    ~PtyPair()
    {
        closeMaster();
        if (slave_ >= 0)
            ::close(slave_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isOpen() const { return master_ >= 0 && !slavePath_.isEmpty(); }
    // The device path a marker port opens ("/dev/pts/3").
    QString slavePath() const { return slavePath_; }
    int master() const { return master_; }

    struct Arrival {
        int byte = 0;
        qint64 us = 0;
    };
    // Reads what has arrived so far (nothing when nothing has).
    QList<Arrival> read()
    {
        QList<Arrival> got;
        unsigned char buffer[256];
        for (;;) {
            const ssize_t n = master_ >= 0 ? ::read(master_, buffer, sizeof buffer) : -1;
            if (n <= 0)
                break;
            const qint64 at = monotonicUs();
            for (ssize_t i = 0; i < n; ++i)
                got << Arrival{buffer[i], at};
        }
        return got;
    }
    // Waits for a byte without the event loop (so that only bytes already
    // handed to the device count), at most `timeoutMs`; empty when none came.
    QList<Arrival> readWithoutEventLoop(int timeoutMs = 10'000)
    {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) <= 0)
            return {};
        return read();
    }
    // The trigger box is gone: what the slave writes from now on fails.
    void closeMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    static qint64 monotonicUs()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return qint64(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
};
