#pragma once

#include "ComPortSettings.h"
#include "NetworkLine.h"
#include "ReadPacing.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

// The console's line as the program uses it: open and close with the kept
// settings, writes that never wait, reads of one character per byte, and
// events on the window's thread. The line is a serial port, or a console on
// the network when the port is written `tcp://host:port` (a raw serial
// bridge) or `rfc2217://host:port` (a telnet COM-port server, which also
// takes the line settings).
//
// A write is queued and goes out while the event loop runs. Output the line
// has not taken by the write time-out is dropped without a word (flow control
// holding it up); the clock runs from the latest write, with that write's
// length. A device that fails while output waits is lost as on a read.
//
// Receive events are handed over one at a time: while a receive handler runs
// (also while it shows a modal box) no second one starts; bytes that arrive
// meanwhile wait and are delivered when it returns.
class ComPort : public QObject
{
    Q_OBJECT
public:
    explicit ComPort(QObject* parent = nullptr);
    // Over another device (a test's fake console): open and close only open
    // and close it; settings are kept, not applied.
    explicit ComPort(QIODevice* device, QObject* parent = nullptr);
    ~ComPort() override;

    const ComPortSettings& settings() const { return m_settings; }
    // Applies at once to an open port; a new port name closes the port and
    // opens the new one. Buffer sizes are made even. A raw network bridge
    // keeps its own line settings.
    void setSettings(const ComPortSettings& settings);

    void open();
    void close();
    bool connected() const { return m_io->isOpen(); }

    // Whether the open line's speed can be set apart from the kept settings:
    // a serial port or a COM-port server; a raw bridge keeps its own.
    bool canSetLineSpeed() const;
    // Sets the open line's speed without keeping it; 0 sets the kept speed
    // again. Throws as applying the settings does.
    void setLineSpeed(int baud);

    // One byte per character (its low 8 bits), queued; returns at once.
    // Throws "Port Not Open" when closed.
    void writeText(const QString& text);
    // Bytes written and not yet taken by the line.
    qint64 bytesToWrite() const { return m_io->isOpen() ? m_io->bytesToWrite() : 0; }
    // Up to `count` waiting bytes, one character each; NUL dropped when asked.
    QString readText(qint64 count);
    qint64 bytesAvailable() const { return m_io->bytesAvailable(); }

    bool cts() const { return m_cts; }
    bool dsr() const { return m_dsr; }
    bool dcd() const { return m_dcd; }
    // False when the device cannot report its modem lines (a pseudo terminal,
    // a console over the network).
    bool lineSignalsSupported() const { return m_pinsSupported; }

signals:
    void bytesArrived(qint64 count);
    void opened();
    void closed();
    void transmitting(bool active);
    void receiving(bool active);
    void lineSignalsChanged(bool cts, bool dsr, bool dcd);
    void ring();
    // The device went away (adapter pulled, other end closed, network
    // connection lost); the port is closed.
    void deviceLost(const QString& reason);

private:
    void onReadyRead();
    void onBytesWritten();
    void onWriteTimeout();
    void finishSending();
    void onError(QSerialPort::SerialPortError error);
    void onNetworkLost(const QString& reason);
    void pollLineSignals();
    void applyLineSettings();
    void applyModemLines();
    static int systemErrorCode(QSerialPort::SerialPortError error);
    static int openErrorCode(QSerialPort::SerialPortError error, const QString& path);

    bool isSerial() const { return m_io == &m_port; }
    bool isNetwork() const { return m_network && m_io == m_network.get(); }

    QSerialPort m_port;
    ReadPacing m_pacing{m_port};
    std::unique_ptr<NetworkLine> m_network;
    QIODevice* m_given = nullptr;
    QIODevice* m_io = &m_port;
    ComPortSettings m_settings;
    QTimer m_pinTimer;
    QTimer m_writeTimeout;
    QDeadlineTimer m_writeDeadline;
    bool m_sending = false;
    bool m_inHandler = false;
    bool m_closing = false;
    qint64 m_bytesRead = 0;
    bool m_pinsSupported = true;
    bool m_cts = false;
    bool m_dsr = false;
    bool m_dcd = false;
    bool m_ri = false;
};
