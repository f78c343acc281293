// A pseudo terminal standing in for a serial port or an operator's
// terminal: the program writes to the line's device, the test reads what
// arrives at the other end and types what the program reads.
#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace testing_support {

class TPty
{
public:
    TPty()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            if (const char* name = ::ptsname(m_master))
                m_device = QString::fromLocal8Bit(name);
    }
    ~TPty()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    bool Ok() const { return !m_device.isEmpty(); }
    // The line's device ("/dev/pts/N").
    const QString& Device() const { return m_device; }
    // Types the bytes at the line, for what reads the device.
    bool Write(const QByteArray& bytes) { return ::write(m_master, bytes.constData(), bytes.size()) == bytes.size(); }
    // What arrived, waiting up to the timeout for the first byte.
    QByteArray ReadArrived(int timeoutMs = 2000)
    {
        QByteArray bytes;
        pollfd p {m_master, POLLIN, 0};
        int wait = timeoutMs;
        while (::poll(&p, 1, wait) > 0 && (p.revents & POLLIN)) {
            char chunk[512];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            bytes.append(chunk, n);
            wait = 100;
        }
        return bytes;
    }

private:
    int m_master = -1;
    QString m_device;
};

} // namespace testing_support
