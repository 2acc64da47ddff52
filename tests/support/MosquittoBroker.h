#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real mosquitto broker for one test, on a free local port, with its own
// configuration in a temporary folder. Optionally with a password file and a
// second listener with TLS (a CA and server certificate made by openssl).
class MosquittoBroker
{
public:
    // Whether the Debian packages mosquitto and mosquitto-clients are there.
    static bool installed();

    MosquittoBroker();
    ~MosquittoBroker();

    // Only this user with this password may connect (set before start()).
    bool requirePassword(const QString& user, const QString& password);
    // A TLS listener on a second port, its CA certificate at caFile() (before start()).
    bool enableTls();
    // A CA that signed nothing this broker shows, for refusal tests.
    QString strangerCaFile();

    // Starts it, on the same ports after a stop(); true when it listens.
    bool start();
    // Ends it with SIGTERM, as a restart would.
    void stop();

    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    quint16 tlsPort() const { return m_tlsPort; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }
    QString tlsUrl() const { return QStringLiteral("mqtts://localhost:%1").arg(m_tlsPort); }
    QString caFile() const { return m_dir.filePath("ca.crt"); }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString folder() const { return m_dir.path(); }
    // What the broker printed, for failure messages.
    QString output();
    // Publishes as another client would (mosquitto_pub); true once sent.
    bool publish(const QString& topic, const QByteArray& payload, bool retain = false);

private:
    bool writeConfig();
    bool waitUntilListening(quint16 port);

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    bool m_tls = false;
    QString m_user;
    QString m_password;
};
