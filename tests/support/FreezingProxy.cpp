/*
 * Relays TCP connections between local clients and one target, and can hold all traffic back while
 * the connections stay open. The relay and its sockets live on a thread of their own, and
 * FreezingProxy reaches them only through blocking queued calls, so the relay's state needs no
 * lock. Arriving bytes go into a buffer per direction, and flush() passes them on unless the proxy
 * is frozen.
 */
#include "FreezingProxy.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>


// The proxy's side on its thread: pairs of sockets and what waits between them.
class ProxyRelay : public QObject
{
public:
    ProxyRelay(const QString& host, quint16 port) : m_host(host), m_port(port) {}

    quint16 listen()
    {
        // Created here and not in the constructor, so that the server belongs to the relay's
        // thread. Port 0 lets the system pick a free one; a result of 0 means listening failed.
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }
    void setFrozen(bool frozen)
    {
        m_frozen = frozen;
        if (!frozen) {
            for (Pair& pair : m_pairs)
                flush(pair);
        }
    }
    int connections() const { return m_connections; }

private:
    struct Pair
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        QByteArray toServer;
        QByteArray toClient;
        bool clientGone = false;
        bool serverGone = false;
    };

    void accept()
    {
        while (QTcpSocket* client = m_server->nextPendingConnection()) {
            ++m_connections;
            auto* server = new QTcpSocket(this);
            client->setParent(this);
            m_pairs.append({client, server, {}, {}, false, false});
            const qsizetype at = m_pairs.size() - 1;
            // The slots keep the index, not a reference, because a later append may move the pairs
            // in memory.
            QObject::connect(client, &QTcpSocket::readyRead, this, [this, at] { take(at, true); });
            QObject::connect(server, &QTcpSocket::readyRead, this, [this, at] { take(at, false); });
            QObject::connect(server, &QTcpSocket::connected, this, [this, at] { flush(m_pairs[at]); });
            QObject::connect(client, &QTcpSocket::disconnected, this, [this, at] {
                m_pairs[at].clientGone = true;
                flush(m_pairs[at]);
            });
            QObject::connect(server, &QTcpSocket::disconnected, this, [this, at] {
                m_pairs[at].serverGone = true;
                flush(m_pairs[at]);
            });
            server->connectToHost(m_host, m_port);
        }
    }
    void take(qsizetype at, bool fromClient)
    {
        Pair& pair = m_pairs[at];
        QTcpSocket* from = fromClient ? pair.client : pair.server;
        if (!from)
            return;
        (fromClient ? pair.toServer : pair.toClient) += from->readAll();
        flush(pair);
    }
    void flush(Pair& pair)
    {
        // While frozen, bytes and the gone flags just pile up; setFrozen(false) flushes each pair
        // to catch up.
        if (m_frozen)
            return;
        // A client may send before the target has accepted; its bytes wait here until the
        // connected signal flushes again.
        if (pair.server && pair.server->state() == QAbstractSocket::ConnectedState && !pair.toServer.isEmpty())
            pair.server->write(std::exchange(pair.toServer, {}));
        if (pair.client && !pair.toClient.isEmpty())
            pair.client->write(std::exchange(pair.toClient, {}));
        // A side that went away takes the other with it once what waited is passed on.
        if (pair.serverGone && pair.client && pair.toClient.isEmpty())
            pair.client->disconnectFromHost();
        if (pair.clientGone && pair.server && pair.toServer.isEmpty())
            pair.server->disconnectFromHost();
    }

    QString m_host;
    quint16 m_port;
    QTcpServer* m_server = nullptr;
    // Never removed while the proxy lives, so an index stays a pair's name.
    QList<Pair> m_pairs;
    bool m_frozen = false;
    int m_connections = 0;
};

FreezingProxy::FreezingProxy(const QString& host, quint16 port)
{
    m_relay = new ProxyRelay(host, port);
    m_relay->moveToThread(&m_thread);
    m_thread.start();
    // Blocks until the relay listens, so m_port is set when the constructor returns. Called from
    // the relay's own thread, such a call would deadlock.
    QMetaObject::invokeMethod(m_relay, [this] { m_port = m_relay->listen(); }, Qt::BlockingQueuedConnection);
}

FreezingProxy::~FreezingProxy()
{
    // The relay is deleted on its own thread, where its sockets live, and while that thread's
    // event loop still runs to take the call.
    QMetaObject::invokeMethod(m_relay, [this] { delete m_relay; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString FreezingProxy::postgresAddress(const QString& db) const
{
    return QStringLiteral("postgresql://127.0.0.1:%1/%2").arg(m_port).arg(db);
}

void FreezingProxy::freeze()
{
    QMetaObject::invokeMethod(m_relay, [this] { m_relay->setFrozen(true); }, Qt::BlockingQueuedConnection);
}

void FreezingProxy::thaw()
{
    QMetaObject::invokeMethod(m_relay, [this] { m_relay->setFrozen(false); }, Qt::BlockingQueuedConnection);
}

int FreezingProxy::connections() const
{
    int count = 0;
    // Writing to the local by reference is sound because the caller waits until the lambda has
    // run.
    QMetaObject::invokeMethod(m_relay, [this, &count] { count = m_relay->connections(); },
                              Qt::BlockingQueuedConnection);
    return count;
}
