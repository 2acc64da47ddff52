#pragma once

#include "NetworkLine.h"

#include <QTcpSocket>
#include <optional>

// The network line on a TCP socket: the line's own bytes both ways, the
// telnet commands of an RFC 2217 server taken out and answered.
//
// Connecting waits for the connection (at most ConnectTimeoutMs), as opening
// a serial port waits for the device. Written bytes are queued here and fed
// to the socket a window at a time, so what the network has not taken yet
// can be dropped. A bridge that goes silent (power or network gone) is
// called lost after about 25 s.
class TcpNetworkLine : public NetworkLine
{
public:
    // The open error as a serial port words it, with the system's code of the
    // same cause and what to do about it.
    static QString openErrorText(QAbstractSocket::SocketError error, const QString& portName,
                                 const QString& host, const QString& detail);

    TcpNetworkLine();
    ~TcpNetworkLine() override;

    QString connectTo(const NetworkPortAddress& address, const ComPortSettings& settings,
                      const QString& portName) override;
    void setLine(const ComPortSettings& settings) override;
    void discardOutput() override;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    void close() override;

    Rfc2217Codec::Confirmed confirmedLine() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    static constexpr qint64 SocketWindow = 4096;

    void onSocketReadyRead();
    void onSocketBytesWritten(qint64 bytes);
    void onSocketGone();
    void feedSocket();

    QTcpSocket m_socket;
    std::optional<Rfc2217Codec> m_codec;
    QByteArray m_in;
    QByteArray m_out;
    bool m_feeding = false;
    bool m_lostReported = false;
};
