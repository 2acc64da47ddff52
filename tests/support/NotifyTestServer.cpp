/*
 * Runs a Python script as an HTTP or SMTP server and collects what it reports, one JSON object per
 * line of standard output. start() builds the script's arguments from the kind, status, login and
 * certificates, so these must be set before it. take() is the one place that reads the process: it
 * is called when output arrives, on stop() and by the accessors, and turns complete lines into
 * m_records. Records and the port outlive a stop(), so a restarted server adds to the same list.
 */
#include "NotifyTestServer.h"

#include "TestCertificates.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Debian's own, which has python3-aiosmtpd; a user's PATH may name another.
const QString Python = QStringLiteral("/usr/bin/python3");

quint16 freeLocalPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

bool NotifyTestServer::installed(Kind kind)
{
    if (!QFileInfo(Python).isExecutable())
        return false;
    if (kind == Kind::Http)
        return true;
    // The import is tried in the same interpreter that start() uses; openssl is needed as both
    // SMTP kinds get a certificate.
    return QProcess::execute(Python, {"-c", "import aiosmtpd.controller"}) == 0 &&
           !TestCertificates::openssl().isEmpty();
}

NotifyTestServer::NotifyTestServer(Kind kind) : m_kind(kind) {}

NotifyTestServer::~NotifyTestServer()
{
    stop();
}

void NotifyTestServer::requireLogin(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

QString NotifyTestServer::url(const QString& path) const
{
    switch (m_kind) {
    case Kind::Http:
        // The slash is added here, so a path is given without one: url("hook") ends in "/hook".
        // The SMTP kinds ignore the path.
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path);
    case Kind::SmtpStartTls:
        return QStringLiteral("smtp://localhost:%1").arg(m_port);
    case Kind::SmtpTls:
        return QStringLiteral("smtps://localhost:%1").arg(m_port);
    }
    return QString();
}

bool NotifyTestServer::start()
{
    // Made once and kept for restarts, so a client that has loaded caFile() can still verify the
    // server.
    if (m_kind != Kind::Http && !m_certificates && !(m_certificates = TestCertificates::make(m_dir.path())))
        return false;
    const bool choosePort = m_port == 0;
    for (int tries = 0; tries < (choosePort ? 5 : 1); ++tries) {
        if (choosePort)
            m_port = freeLocalPort();
        QStringList arguments{QStringLiteral(QVL_NOTIFY_TEST_SERVER), m_kind == Kind::Http ? "http" : "smtp",
                              QString::number(m_port)};
        if (m_kind == Kind::Http) {
            arguments << "--status" << QString::number(m_status);
        } else {
            arguments << "--cert" << m_dir.filePath("server.crt") << "--key" << m_dir.filePath("server.key");
            if (m_kind == Kind::SmtpTls)
                arguments << "--tls";
            if (!m_user.isEmpty())
                arguments << "--user" << m_user << "--password" << m_password;
        }
        m_process.start(Python, arguments);
        m_reading = QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { take(); });
        const QDeadlineTimer deadline(15000);
        while (m_process.waitForStarted(5000) && !deadline.hasExpired() &&
               m_process.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(500)) {
                // The probe only shows that the port accepts connections; it is dropped without
                // sending anything.
                probe.abort();
                return true;
            }
            // Waiting with events running lets QProcess notice that the script has ended, which
            // ends the loop before the deadline.
            QTest::qWait(20);
        }
        stop();
    }
    return false;
}

void NotifyTestServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    take();
    // start() connects anew, so a connection left here would call take() twice for each signal.
    QObject::disconnect(m_reading);
}

void NotifyTestServer::take()
{
    m_pending += m_process.readAllStandardOutput();
    m_errors += m_process.readAllStandardError();
    qsizetype end;
    // Output comes in arbitrary pieces: after {"a":1}, a line end and {"b", one record is added
    // and {"b" stays in m_pending until its line is complete. A line that is not a JSON object
    // still counts, as an empty record.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_records.append(QJsonDocument::fromJson(m_pending.left(end)).object());
        m_pending.remove(0, end + 1);
    }
}

QList<QJsonObject> NotifyTestServer::records()
{
    take();
    return m_records;
}

bool NotifyTestServer::waitForRecords(int count, int ms)
{
    // QProcess takes in new output only while events run or one of its waits blocks, so polling
    // records() without qWait would see nothing new.
    const QDeadlineTimer deadline(ms);
    while (records().size() < count && !deadline.hasExpired())
        QTest::qWait(20);
    return records().size() >= count;
}

QString NotifyTestServer::output()
{
    take();
    return QString::fromUtf8(m_errors);
}
