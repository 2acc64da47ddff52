/*
 * Carries a byte line over a TCP socket, with an optional codec between the socket's bytes and the
 * line's data. Input passes from the socket through the codec into m_in, where readData() takes
 * it. Output is encoded into m_out, and feedSocket() hands it on as the socket drains. connectTo()
 * has to succeed before writes or setLine() have an effect, and the codec exists only for an RFC
 * 2217 address.
 */
#include "TcpNetworkLine.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {
// A bridge that lost its power or its network sends nothing more: without
// these the system would wait hours before calling the connection lost.
// Silence is probed after 10 s, three times 5 s apart; data unacknowledged
// for 20 s ends the connection too.
void noticeADeadPeerSoon(qintptr socket)
{
    // A silent peer is given up after 10 + 3 * 5 = 25 s.
    const int idle = 10;
    const int interval = 5;
    const int probes = 3;
    const unsigned int unacknowledgedMs = 20000;
    ::setsockopt(int(socket), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(socket), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(int(socket), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(int(socket), IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledgedMs, sizeof unacknowledgedMs);
}

} // namespace

QString TcpNetworkLine::openErrorText(QAbstractSocket::SocketError error, const QString& portName,
                                      const QString& host, const QString& detail)
{
    // Errors without a case below keep EIO and the socket's own text; two of the cases change only
    // the code.
    int code = EIO;
    QString why = detail;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        code = ECONNREFUSED;
        why = QStringLiteral("Nothing answers at %1: start the network console there, then connect again")
                  .arg(portName);
        break;
    case QAbstractSocket::HostNotFoundError:
        code = ENOENT;
        why = QStringLiteral("No host is known by the name %1").arg(host);
        break;
    case QAbstractSocket::SocketTimeoutError:
        code = ETIMEDOUT;
        why = QStringLiteral("%1 did not answer within %2 s")
                  .arg(portName)
                  .arg(NetworkLine::ConnectTimeoutMs / 1000);
        break;
    case QAbstractSocket::NetworkError:
        code = ENETUNREACH;
        break;
    case QAbstractSocket::SocketAccessError:
        code = EACCES;
        break;
    default:
        break;
    }
    return QStringLiteral("Unable to open com port (Error: %1). %2").arg(code).arg(why);
}

TcpNetworkLine::TcpNetworkLine()
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpNetworkLine::onSocketReadyRead);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, &TcpNetworkLine::onSocketBytesWritten);
    // The end of a connection can raise both signals, so onSocketGone() has to cope with being
    // called twice.
    connect(&m_socket, &QTcpSocket::disconnected, this, &TcpNetworkLine::onSocketGone);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpNetworkLine::onSocketGone);
}

TcpNetworkLine::~TcpNetworkLine()
{
    // abort() can emit disconnected, so the signals are cut first to keep onSocketGone() from
    // running during destruction.
    m_socket.disconnect(this);
    m_socket.abort();
}

QString TcpNetworkLine::connectTo(const NetworkPortAddress& address, const ComPortSettings& settings,
                                  const QString& portName)
{
    close();
    m_socket.connectToHost(address.host, address.port);
    if (!m_socket.waitForConnected(ConnectTimeoutMs)) {
        // Taken before abort(), so that the text describes the failed attempt and not its
        // teardown.
        const QAbstractSocket::SocketError error = m_socket.error();
        const QString detail = m_socket.errorString();
        m_socket.abort();
        return openErrorText(error, portName, address.host, detail);
    }
    // Commands are a few bytes each: no waiting to fill a packet.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    noticeADeadPeerSoon(m_socket.socketDescriptor());
    m_lostReported = false;
    // These commands go straight to the socket while m_out is still empty, so they precede any
    // data written later.
    if (address.protocol == NetworkPortAddress::Protocol::Rfc2217) {
        m_codec.emplace();
        m_socket.write(m_codec->opening());
        m_socket.write(m_codec->setLine(settings));
        m_socket.flush();
    }
    // Until here isOpen() is false, and the handlers ignore signals raised while
    // waitForConnected() runs. Unbuffered leaves m_in as the line's read buffer.
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    // What came with the connection is read now that it can be handed on.
    if (m_socket.bytesAvailable() > 0)
        onSocketReadyRead();
    return {};
}

void TcpNetworkLine::setLine(const ComPortSettings& settings)
{
    if (!m_codec || !isOpen())
        return;
    m_socket.write(m_codec->setLine(settings));
    m_socket.flush();
}

void TcpNetworkLine::discardOutput()
{
    // Bytes already handed to the socket can't be taken back and still go out.
    m_out.clear();
}

qint64 TcpNetworkLine::bytesAvailable() const
{
    return m_in.size() + QIODevice::bytesAvailable();
}

qint64 TcpNetworkLine::bytesToWrite() const
{
    return m_out.size() + m_socket.bytesToWrite();
}

void TcpNetworkLine::close()
{
    // Unread input and unsent output go, as on a serial port.
    m_socket.abort();
    m_codec.reset();
    m_in.clear();
    m_out.clear();
    if (isOpen())
        QIODevice::close();
}

Rfc2217Codec::Confirmed TcpNetworkLine::confirmedLine() const
{
    return m_codec ? m_codec->confirmed() : Rfc2217Codec::Confirmed();
}

qint64 TcpNetworkLine::readData(char* data, qint64 maxSize)
{
    // An empty buffer gives 0, which on a sequential device means nothing yet; -1 would mean an
    // error.
    const qint64 n = std::min<qint64>(maxSize, m_in.size());
    std::copy_n(m_in.constData(), n, data);
    m_in.remove(0, n);
    return n;
}

qint64 TcpNetworkLine::writeData(const char* data, qint64 size)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return -1;
    const QByteArrayView bytes(data, size);
    // The encoded bytes may differ in number from the caller's, so the return value below is the
    // caller's size and not the queued one.
    m_out.append(m_codec ? m_codec->encode(bytes) : bytes.toByteArray());
    feedSocket();
    return size;
}

void TcpNetworkLine::feedSocket()
{
    // flush() can emit bytesWritten, whose handler calls this method again. The flag turns that
    // nested call away, and the running loop picks up the freed room.
    if (m_feeding)
        return;
    m_feeding = true;
    while (!m_out.isEmpty() && m_socket.state() == QAbstractSocket::ConnectedState &&
           m_socket.bytesToWrite() < SocketWindow) {
        // With a window of 4096, 3000 bytes waiting in the socket leave room for 1096. The rest
        // stays in m_out, where discardOutput() can still drop it.
        const qint64 room = SocketWindow - m_socket.bytesToWrite();
        const qint64 n = std::min<qint64>(room, m_out.size());
        m_socket.write(m_out.constData(), n);
        m_out.remove(0, n);
        m_socket.flush();
    }
    m_feeding = false;
}

void TcpNetworkLine::onSocketReadyRead()
{
    if (!isOpen())
        return; // still connecting: read once the line is open
    const QByteArray bytes = m_socket.readAll();
    QByteArray data;
    if (m_codec) {
        Rfc2217Codec::Decoded decoded = m_codec->decode(bytes);
        if (!decoded.answer.isEmpty()) {
            m_socket.write(decoded.answer);
            m_socket.flush();
        }
        data = std::move(decoded.data);
    } else {
        data = bytes;
    }
    // Input that held only telnet commands leaves no data, so readers are not woken for it.
    if (data.isEmpty())
        return;
    m_in.append(data);
    emit readyRead();
}

void TcpNetworkLine::onSocketBytesWritten(qint64 bytes)
{
    // The drained socket has room again, so the queue moves on. The count passed along is the
    // socket's and includes telnet commands, not just the caller's data.
    feedSocket();
    if (isOpen())
        emit bytesWritten(bytes);
}

void TcpNetworkLine::onSocketGone()
{
    if (!isOpen() || m_lostReported)
        return;
    m_lostReported = true;
    // A socket that has met no error reports UnknownSocketError, so a plain disconnect gets the
    // first text too.
    const QString reason =
        m_socket.error() == QAbstractSocket::RemoteHostClosedError ||
                m_socket.error() == QAbstractSocket::UnknownSocketError
            ? QStringLiteral("The network console closed the connection")
            : QStringLiteral("The connection to the network console failed (%1)").arg(m_socket.errorString());
    reportLost(reason);
}
