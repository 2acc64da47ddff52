#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QSerialPort;
class QSocketNotifier;

// Lets a serial line's bytes gather between reads. A line at 115200 baud
// hands over a piece every millisecond or two, and waking up for each costs
// more than reading them all at once: after a read the port stops listening
// for RestMs, and whatever came meanwhile is read in one go. The bytes wait
// in the system's buffer; nothing is lost, and a lone piece after a quiet
// spell is still read the moment it comes.
//
// The port's read notifier is its own child object; where it cannot be found
// (another platform, another Qt), reads are simply not paced.
class ReadPacing : public QObject
{
    Q_OBJECT
public:
    static constexpr int RestMs = 10;

    explicit ReadPacing(QSerialPort& port, QObject* parent = nullptr);

    // After a read: listen again in RestMs.
    void rest();
    // Listen again now: the port closes.
    void stop();

private:
    void listen();

    QSerialPort& m_port;
    QPointer<QSocketNotifier> m_notifier;
    QTimer m_timer;
};
