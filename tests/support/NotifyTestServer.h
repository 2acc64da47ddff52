#pragma once

#include "MissingServer.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real server for the notification channels, on a free local port: an
// HTTP server (Python's http.server) or an SMTP server (aiosmtpd) with
// STARTTLS or TLS and a login. Each request or message it takes is one
// record: for HTTP method, path, headers (names in lower case) and body; for
// SMTP from, to, login and data.
class NotifyTestServer
{
public:
    enum class Kind { Http, SmtpStartTls, SmtpTls };

    // Whether Debian's python3 (and for SMTP python3-aiosmtpd) is there.
    static bool installed(Kind kind);

    explicit NotifyTestServer(Kind kind);
    ~NotifyTestServer();

    // HTTP: the status every request is answered with (before start()).
    void answerWith(int status) { m_status = status; }
    // SMTP: only this login is taken (before start()).
    void requireLogin(const QString& user, const QString& password);

    // Starts it, on the same port after a stop(); true when it listens.
    bool start();
    void stop();
    bool running() const { return m_process.state() == QProcess::Running; }

    quint16 port() const { return m_port; }
    // http://127.0.0.1:PORT/PATH, smtp://localhost:PORT or smtps://localhost:PORT
    QString url(const QString& path = QString()) const;
    QString caFile() const { return m_dir.filePath("ca.crt"); }

    // Everything taken so far, oldest first.
    QList<QJsonObject> records();
    // Waits, with events running, until at least `count` records are in.
    bool waitForRecords(int count, int ms = 20000);
    // What the server printed, for failure messages.
    QString output();

private:
    void take();

    const Kind m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
    QMetaObject::Connection m_reading;
    quint16 m_port = 0;
    int m_status = 200;
    QString m_user;
    QString m_password;
    bool m_certificates = false;
    QByteArray m_pending;
    QByteArray m_errors;
    QList<QJsonObject> m_records;
};

// Ends a test for want of Python (the HTTP server) or python3-aiosmtpd.
#define REQUIRE_HTTP()                                                                                       \
    if (!NotifyTestServer::installed(NotifyTestServer::Kind::Http))                                          \
    SERVER_MISSING("python3 is not installed (scripts/install-deps.sh installs it)")
#define REQUIRE_SMTP()                                                                                       \
    if (!NotifyTestServer::installed(NotifyTestServer::Kind::SmtpStartTls))                                  \
    SERVER_MISSING("python3-aiosmtpd is not installed (scripts/install-deps.sh installs it)")
