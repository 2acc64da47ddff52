/*
 * Tries a TCP connection and reports the outcome through a callback, with an empty text for
 * success. start() arms the timer and the socket, and whichever signals first has finish() stop
 * both and call back. abort() drops the callback, so an attempt given up reports nothing.
 */
#include "TcpNetworkKnock.h"

#include "TcpNetworkLine.h"

TcpNetworkKnock::TcpNetworkKnock()
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(false); });
    connect(&m_socket, &QTcpSocket::connected, this, [this] { finish(true); });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { finish(false); });
}

void TcpNetworkKnock::start(const QString& portName, const QString& host, quint16 port, int timeoutMs,
                            Done done)
{
    abort();
    m_portName = portName;
    m_host = host;
    m_done = std::move(done);
    m_timeout.start(timeoutMs);
    m_socket.connectToHost(host, port);
}

void TcpNetworkKnock::abort()
{
    m_done = nullptr;
    m_timeout.stop();
    m_socket.abort();
}

void TcpNetworkKnock::finish(bool answered)
{
    // A single-shot timer is no longer active when it fires: the handler tells.
    if (!m_done)
        return;
    // The callback is taken out first: signals raised by the abort() below then find none, and the
    // callback may itself call start().
    const Done done = std::exchange(m_done, nullptr);
    m_timeout.stop();
    const QString failure =
        answered ? QString()
                 : TcpNetworkLine::openErrorText(m_socket.state() != QAbstractSocket::UnconnectedState
                                                     ? QAbstractSocket::SocketTimeoutError
                                                     : m_socket.error(),
                                                 m_portName, m_host, m_socket.errorString());
    m_socket.abort();
    done(failure);
}
