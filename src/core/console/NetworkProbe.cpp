#include "NetworkProbe.h"

#include "NetworkLine.h"
#include "NetworkPortAddress.h"
#include "ground/AppError.h"

NetworkProbe::NetworkProbe(QObject* parent) : QObject(parent)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(false); });
    connect(&m_socket, &QTcpSocket::connected, this, [this] { finish(true); });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { finish(false); });
}

void NetworkProbe::start(const QString& portName)
{
    cancel();
    m_portName = portName;
    NetworkPortAddress address;
    try {
        address = NetworkPortAddress::parse(portName);
    } catch (const AppError& error) {
        QMetaObject::invokeMethod(
            this, [this, text = error.text()] { emit unreachable(text); }, Qt::QueuedConnection);
        return;
    }
    m_host = address.host;
    m_running = true;
    m_timeout.start(TimeoutMs);
    m_socket.connectToHost(address.host, address.port);
}

void NetworkProbe::cancel()
{
    m_running = false;
    m_timeout.stop();
    m_socket.abort();
}

void NetworkProbe::finish(bool answered)
{
    // A single-shot timer is no longer active when it fires: the flag tells.
    if (!m_running)
        return;
    m_running = false;
    m_timeout.stop();
    const QString reason =
        answered ? QString()
                 : NetworkLine::openErrorText(m_socket.state() != QAbstractSocket::UnconnectedState
                                                  ? QAbstractSocket::SocketTimeoutError
                                                  : m_socket.error(),
                                              m_portName, m_host, m_socket.errorString());
    m_socket.abort();
    if (answered)
        emit reachable();
    else
        emit unreachable(reason);
}
