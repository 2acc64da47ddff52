#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A listening TCP socket on a free loopback port, made with the system's
// calls alone, so that a test can stand for a server without Qt Network.
class LoopbackListener
{
public:
    explicit LoopbackListener(int backlog)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(m_fd, backlog) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { close(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // 0 when it could not be set up.
    quint16 port() const { return m_port; }

    // Takes the next connection (waiting for it) and reads up to `bytes` from
    // it, less if the peer hangs up first.
    QByteArray acceptAndRead(int bytes)
    {
        closePeer();
        m_peer = ::accept(m_fd, nullptr, nullptr);
        QByteArray got(bytes, '\0');
        int have = 0;
        while (m_peer >= 0 && have < bytes) {
            const ssize_t n = ::read(m_peer, got.data() + have, size_t(bytes - have));
            if (n <= 0)
                break;
            have += int(n);
        }
        got.resize(have);
        return got;
    }

    // The port is free again.
    void close()
    {
        closePeer();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    void closePeer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        m_peer = -1;
    }

    int m_fd = -1;
    int m_peer = -1;
    quint16 m_port = 0;
};
