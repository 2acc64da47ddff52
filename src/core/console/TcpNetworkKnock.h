#pragma once

#include "NetworkKnock.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

// The knock on a TCP socket, waited for on the event loop.
class TcpNetworkKnock : public QObject, public NetworkKnock
{
public:
    TcpNetworkKnock();

    void start(const QString& portName, const QString& host, quint16 port, int timeoutMs, Done done) override;
    void abort() override;

private:
    void finish(bool answered);

    QTcpSocket m_socket;
    QTimer m_timeout;
    QString m_portName;
    QString m_host;
    Done m_done;
};
