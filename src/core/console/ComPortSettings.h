#pragma once

#include <QString>
#include <QStringList>

// Every setting the serial line keeps, also those Linux cannot apply (DSR
// sensitivity, read time-outs, transmit-continue), so the settings file can
// store them unchanged.
enum class StopBits { One, OneAndHalf, Two };
enum class Parity { None, Odd, Even, Mark, Space };
enum class RtsControl { Disable, Enable, Handshake, Toggle };
enum class DtrControl { Disable, Enable, Handshake };
enum class FlowSummary { Hardware, Software, None, Custom };
enum class LineFlow { None, Software, Hardware };

struct ComPortSettings
{
    static QString defaultPortName();

    QString port = defaultPortName();
    int baudRate = 115200; // 0 stands for "Custom": customBaudRate is the speed
    int customBaudRate = 9600;
    StopBits stopBits = StopBits::One;
    int dataBits = 8;
    Parity parity = Parity::None;
    quint8 eventChar = 0;
    bool discardNull = true;
    bool parityCheck = false;
    bool parityReplace = false;
    quint8 parityReplaceChar = 0;
    int outputSize = 2048;
    int inputSize = 2048;
    int readInterval = -1;
    int readTotalConstant = 0;
    int readTotalMultiplier = 0;
    int writeTotalConstant = 1000;
    int writeTotalMultiplier = 100;
    RtsControl controlRts = RtsControl::Disable;
    DtrControl controlDtr = DtrControl::Enable;
    bool dsrSensitivity = false;
    bool outCtsFlow = false;
    bool outDsrFlow = false;
    bool txContinueOnXoff = false;
    bool xonXoffIn = false;
    bool xonXoffOut = false;
    quint8 xoffChar = 19;
    quint8 xonChar = 17;

    int effectiveBaudRate() const { return baudRate == 0 ? customBaudRate : baudRate; }
    // How long a write of `chars` characters may take before the rest is dropped.
    int writeTimeoutMs(qsizetype chars) const;

    FlowSummary flowSummary() const;
    // The one flow control a line can have: RTS/CTS wins over XON/XOFF when both are asked.
    LineFlow lineFlow() const;
    // "Custom" changes nothing; the others reset RTS, CTS wait and XON/XOFF first.
    void applyFlowSummary(FlowSummary summary);

    bool operator==(const ComPortSettings&) const = default;

    // The speeds a driver offers in lists, "Custom" first (value 0).
    static const QList<int>& standardBaudRates();
};
