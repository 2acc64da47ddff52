#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class ComPort;

// Older low-voltage modules keep their console at 1200 baud until a fixed
// frame arrives at that speed, and only then answer at the set speed. The
// frame goes out at 1200 baud, the line rests while it is on the wire and
// the console switches, then the set speed comes back.
class ConsoleWakeUp : public QObject
{
    Q_OBJECT
public:
    static constexpr int FrameBaud = 1200;
    // A frame of the modules' other protocol, ended by a carriage return,
    // which switches their port to the console.
    static inline const QString Frame = QStringLiteral("~20014682C0048520FCC3\r");
    // The 22 characters take about 0.2 s at 1200 baud; the rest also gives
    // the console time to switch.
    static constexpr int RestMs = 1000;

    explicit ConsoleWakeUp(ComPort& port, QObject* parent = nullptr);

    // Why a console on `port`, whose line speed is not ours to set (a raw
    // network bridge), is not woken.
    static QString unwakeableText(const QString& port);

    bool running() const { return m_rest.isActive(); }
    // Sends the frame; throws when the port is closed or cannot change its speed.
    void start();

signals:
    void started();
    // The set speed is back: the console can be asked again.
    void finished();
    // The set speed could not be set again.
    void failed(const QString& text);

private:
    void finish();

    ComPort& m_port;
    QTimer m_rest;
};
