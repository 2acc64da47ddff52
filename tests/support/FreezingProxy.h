#pragma once

#include <QString>
#include <QThread>

#include <memory>

class ProxyRelay;

// A TCP proxy on a local port in front of a server, on a thread of its own,
// that stops passing bytes when told: the database that hangs mid-session
// (its system still acknowledging every byte) without stopping it. While
// frozen it still accepts connections and answers none of them, like an
// address that accepts and never answers. Thawed, what waited passes on.
class FreezingProxy
{
public:
    FreezingProxy(const QString& host, quint16 port);
    ~FreezingProxy();
    FreezingProxy(const FreezingProxy&) = delete;
    FreezingProxy& operator=(const FreezingProxy&) = delete;

    // 0 when it could not listen.
    quint16 port() const { return m_port; }
    // "postgresql://127.0.0.1:PORT/DB" for the test server's database `db`.
    QString postgresAddress(const QString& db) const;

    // From now on no byte passes, either way.
    void freeze();
    // Bytes pass again, those that waited first.
    void thaw();
    // Connections made through it so far.
    int connections() const;

private:
    QThread m_thread;
    ProxyRelay* m_relay = nullptr;
    quint16 m_port = 0;
};
