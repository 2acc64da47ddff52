#pragma once

#include "LoopbackListener.h"

#include <QHostAddress>
#include <QTcpSocket>

// A local TCP port where a connection is never answered, as with a network
// console whose bridge is off: a listening socket whose queue is full, so the
// system drops every further connection attempt without a word.
class UnansweringListener
{
public:
    UnansweringListener() : m_listener(0)
    {
        m_port = m_listener.port();
        if (m_port == 0)
            return;
        m_filler.connectToHost(QHostAddress::LocalHost, m_port);
        if (!m_filler.waitForConnected(2000))
            m_port = 0;
    }
    ~UnansweringListener() { stop(); }
    UnansweringListener(const UnansweringListener&) = delete;
    UnansweringListener& operator=(const UnansweringListener&) = delete;

    // 0 when it could not be set up.
    quint16 port() const { return m_port; }
    // The port is free again (for a server that does answer).
    void stop()
    {
        m_filler.abort();
        m_listener.close();
    }

private:
    LoopbackListener m_listener;
    quint16 m_port = 0;
    QTcpSocket m_filler;
};
