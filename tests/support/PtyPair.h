#pragma once

#include <QByteArray>
#include <QString>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// A bare pseudo terminal: the test plays the device on the master end and
// hands the slave path to the code under test.
class PtyPair
{
public:
    PtyPair()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(m_master);
        ::unlockpt(m_master);
        m_path = QString::fromLocal8Bit(::ptsname(m_master));
        m_keep = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        termios tio{};
        ::tcgetattr(m_keep, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_keep, TCSANOW, &tio);
    }
    ~PtyPair() { closeAll(); }

    const QString& slavePath() const { return m_path; }
    // The line settings as the terminal driver holds them now.
    termios lineSettings() const
    {
        termios tio{};
        ::tcgetattr(m_keep, &tio);
        return tio;
    }
    void write(const QByteArray& bytes) { (void)!::write(m_master, bytes.constData(), size_t(bytes.size())); }
    // Reads what arrived within `ms`.
    QByteArray read(int ms = 500)
    {
        QByteArray out;
        pollfd p{m_master, POLLIN, 0};
        while (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, n);
            ms = 50;
        }
        return out;
    }
    void closeAll()
    {
        if (m_keep >= 0)
            ::close(m_keep);
        if (m_master >= 0)
            ::close(m_master);
        m_keep = m_master = -1;
    }

private:
    int m_master = -1;
    int m_keep = -1;
    QString m_path;
};
