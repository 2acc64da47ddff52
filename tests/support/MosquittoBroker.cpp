/*
 * Runs a mosquitto process for a test and drives it with the command line tools that come with it.
 * The password and TLS calls only fill members and files in the temporary folder; start() turns
 * these into a configuration, launches the broker and probes its ports until they accept
 * connections. The ports stay in the members after stop(), so a later start() comes up at the same
 * address. What the process prints gathers in m_output across restarts.
 */
#include "MosquittoBroker.h"

#include "RunTool.h"
#include "TestCertificates.h"
#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace {

QString tool(const QString& name)
{
    // Given folders, findExecutable looks in these alone and not in PATH, which for an ordinary
    // user often lacks the sbin ones.
    return QStandardPaths::findExecutable(name,
                                          {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"});
}

quint16 freePort()
{
    // Port 0 lets the system pick one; the probe closes on return and so frees it for the broker.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

bool MosquittoBroker::installed()
{
    return !tool("mosquitto").isEmpty() && !tool("mosquitto_sub").isEmpty() &&
           !tool("mosquitto_passwd").isEmpty();
}

MosquittoBroker::MosquittoBroker()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

bool MosquittoBroker::requirePassword(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
    // -c writes the file anew, so a second call replaces the first user; -b takes the password
    // from the arguments instead of asking for it.
    return runTool(tool("mosquitto_passwd"), {"-b", "-c", m_dir.filePath("passwords"), user, password});
}

bool MosquittoBroker::enableTls()
{
    m_tls = TestCertificates::make(m_dir.path());
    return m_tls;
}

QString MosquittoBroker::strangerCaFile()
{
    return TestCertificates::stranger(m_dir.filePath("stranger"));
}

bool MosquittoBroker::writeConfig()
{
    // Without persistence a restarted broker no longer has its retained messages.
    QByteArray config = "persistence false\nlog_dest stderr\nlog_type error\nlog_type warning\n";
    // As root the broker would drop to the mosquitto user, who cannot read this folder.
    if (geteuid() == 0)
        config += "user root\n";
    config += QStringLiteral("listener %1 127.0.0.1\n").arg(m_port).toUtf8();
    if (m_tls) {
        config += QStringLiteral("listener %1 127.0.0.1\ncafile %2\ncertfile %3\nkeyfile %4\n")
                      .arg(m_tlsPort)
                      .arg(caFile(), m_dir.filePath("server.crt"), m_dir.filePath("server.key"))
                      .toUtf8();
    }
    if (m_user.isEmpty())
        config += "allow_anonymous true\n";
    else
        config += "allow_anonymous false\npassword_file " + m_dir.filePath("passwords").toUtf8() + "\n";
    writeFile(m_dir.filePath("mosquitto.conf"), config);
    return true;
}

bool MosquittoBroker::start()
{
    // A port found free may be taken before the broker binds it: then other ports.
    const bool choosePorts = m_port == 0;
    // Ports kept from an earlier start get one try, as moving would strand clients that hold the
    // old url().
    for (int tries = 0; tries < (choosePorts ? 5 : 1); ++tries) {
        if (choosePorts) {
            m_port = freePort();
            m_tlsPort = m_tls ? freePort() : 0;
        }
        writeConfig();
        m_process.start(tool("mosquitto"), {"-c", m_dir.filePath("mosquitto.conf")});
        if (m_process.waitForStarted(5000) && waitUntilListening(m_port) &&
            (!m_tls || waitUntilListening(m_tlsPort)))
            return true;
        // QProcess does not start again while its last process runs, so a failed try is ended
        // first.
        stop();
    }
    return false;
}

bool MosquittoBroker::waitUntilListening(quint16 port)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(500))
            return true;
        // A refused connection fails at once, so without this pause the loop would spin.
        QThread::msleep(20);
    }
    return false;
}

void MosquittoBroker::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_output += m_process.readAll();
}

QString MosquittoBroker::output()
{
    m_output += m_process.readAll();
    return QString::fromUtf8(m_output);
}

bool MosquittoBroker::publish(const QString& topic, const QByteArray& payload, bool retain)
{
    // With QoS 1 mosquitto_pub waits for the broker's acknowledgement before it exits with 0. It
    // uses the plain listener even when TLS is on.
    QStringList arguments{"-h", "127.0.0.1", "-p", QString::number(m_port), "-q", "1", "-t", topic, "-m",
                          QString::fromUtf8(payload)};
    if (!m_user.isEmpty())
        arguments << "-u" << m_user << "-P" << m_password;
    if (retain)
        arguments << "-r";
    return QProcess::execute(tool("mosquitto_pub"), arguments) == 0;
}
