/*
 * Runs ser2net in front of a serial device and reports success only once it listens. The first
 * start() picks a free port and later calls keep it; launch() writes the configuration, starts the
 * process and polls listening(), which looks in /proc instead of connecting. A failed start leaves
 * its reason in m_error.
 */
#include "Ser2NetProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <unistd.h>

namespace {
quint16 freeLocalPort()
{
    // Port 0 lets the system choose a free one. The probe closes on return, so the port is free
    // but not reserved; 0 means that listening failed.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
} // namespace

QString Ser2NetProcess::program()
{
    // Debian puts it in /usr/sbin, which a user's PATH may lack.
    QString found = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("ser2net"), {"/usr/sbin", "/usr/local/sbin"});
    return found;
}

Ser2NetProcess::Ser2NetProcess(const QString& device, Mode mode) : m_device(device), m_mode(mode)
{
    // Merged so that the readAll() in launch() also puts what ser2net writes to stderr into the
    // error text.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

Ser2NetProcess::~Ser2NetProcess()
{
    kill();
}

QString Ser2NetProcess::portName() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_mode == Mode::Raw ? QStringLiteral("tcp") : QStringLiteral("rfc2217"))
        .arg(m_port);
}

bool Ser2NetProcess::start()
{
    // A QProcess that is still running cannot be started again, and the old process would still
    // hold the port.
    kill();
    m_error.clear();
    if (program().isEmpty()) {
        m_error = QStringLiteral("ser2net is not installed");
        return false;
    }
    if (m_port != 0)
        return launch(); // started again: the same port, so clients find it
    // A port free a moment ago may be taken by a test beside this one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freeLocalPort();
        if (launch())
            return true;
    }
    return false;
}

bool Ser2NetProcess::launch()
{
    const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    // Raw passes the bytes over plain TCP; the other mode layers telnet with the RFC 2217 option
    // on top of TCP.
    const QString accepter =
        m_mode == Mode::Raw ? QStringLiteral("tcp") : QStringLiteral("telnet(rfc2217),tcp");
    file.write(QStringLiteral("connection: &console\n"
                              "  accepter: %1,127.0.0.1,%2\n"
                              "  connector: serialdev,%3,115200n81,local\n"
                              "  options:\n"
                              "    kickolduser: true\n")
                   .arg(accepter)
                   .arg(m_port)
                   .arg(m_device)
                   .toUtf8());
    // Closing flushes the buffered text, so ser2net finds the whole configuration when it starts.
    file.close();
    // In the foreground, without lock files, its pid file in our folder.
    m_process.start(program(),
                    {"-n", "-u", "-c", config, "-P", m_dir.filePath(QStringLiteral("ser2net.pid"))});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("ser2net did not start: %1").arg(m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!listening()) {
        // An early exit ends the wait at once instead of using up the 10 seconds.
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
            m_error = QStringLiteral("ser2net does not listen on port %1: %2")
                          .arg(m_port)
                          .arg(QString::fromLocal8Bit(m_process.readAll()));
            kill();
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

void Ser2NetProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool Ser2NetProcess::listening() const
{
    // Its own socket in state LISTEN (0A) on 127.0.0.1 and our port; asking
    // by connecting would make ser2net open the device.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local =
        QStringLiteral("0100007F:%1").arg(m_port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    QByteArray inode;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Once the spaces are collapsed, field 1 is the local address, field 3 the state and field
        // 9 the socket's inode.
        if (fields.size() > 9 && fields[1] == local && fields[3] == "0A")
            inode = fields[9];
    }
    if (inode.isEmpty())
        return false;
    // A matching inode among the child's own descriptors proves that the listener is this ser2net
    // and not another process on the same port.
    const QByteArray socket = "socket:[" + inode + "]";
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(m_process.processId()));
    // Descriptor links to sockets point to no existing path, and QDir lists such broken links only
    // with the System filter.
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        // readlink() adds no terminating zero, so the length n marks the end of the target.
        const ssize_t n =
            ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, n) == socket)
            return true;
    }
    return false;
}
