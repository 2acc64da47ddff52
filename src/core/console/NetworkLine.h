#pragma once

#include "ComPortSettings.h"
#include "NetworkPortAddress.h"
#include "Rfc2217Codec.h"

#include <QIODevice>
#include <QTcpSocket>
#include <optional>

// A console's line over TCP, raw or as a telnet COM port, read and written
// like the serial device it stands for: the line's own bytes both ways, the
// telnet commands of an RFC 2217 server taken out and answered.
//
// Connecting waits for the connection (at most ConnectTimeoutMs), as opening
// a serial port waits for the device. Written bytes are queued here and fed
// to the socket a window at a time, so what the network has not taken yet
// can be dropped. A bridge that goes silent (power or network gone) is
// called lost after about 25 s.
class NetworkLine : public QIODevice
{
    Q_OBJECT
public:
    static constexpr int ConnectTimeoutMs = 3000;

    // The open error as a serial port words it, with the system's code of the
    // same cause and what to do about it.
    static QString openErrorText(QAbstractSocket::SocketError error, const QString& portName,
                                 const QString& host, const QString& detail);

    explicit NetworkLine(QObject* parent = nullptr);
    ~NetworkLine() override;

    // Connects to `address` and opens; on failure throws the open error
    // naming `portName` and stays closed. A COM-port server gets `settings`.
    void connectTo(const NetworkPortAddress& address, const ComPortSettings& settings,
                   const QString& portName);
    // New line settings for a COM-port server; a raw bridge keeps its own.
    void setLine(const ComPortSettings& settings);
    // Forgets what was written and has not gone to the network yet.
    void discardOutput();

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    void close() override;

    // What the server confirmed of the line settings (COM-port servers only).
    Rfc2217Codec::Confirmed confirmedLine() const;

signals:
    // The connection has gone (server closed it, network error); the line is still open.
    void lost(const QString& reason);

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
