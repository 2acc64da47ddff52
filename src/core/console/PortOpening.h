#pragma once

#include "NetworkProbe.h"

#include <QObject>
#include <QString>

class ComPort;

// Opens the port when the operator asks. A serial port opens at once; a
// console on the network is looked at first on the event loop and opened
// once it answers, so one that does not answer holds nothing up meanwhile.
class PortOpening : public QObject
{
    Q_OBJECT
public:
    explicit PortOpening(ComPort& port, QObject* parent = nullptr);

    // A serial port: opened before this returns (opened() has been sent), or
    // the open error is thrown. A network console: opened() or failed() follows.
    void open();
    bool waiting() const { return m_probe.running(); }
    // The operator gave up (Disconnect): nothing follows.
    void cancel() { m_probe.cancel(); }

signals:
    void opened();
    // The open error's text.
    void failed(const QString& reason);

private:
    void openNow();

    ComPort& m_port;
    NetworkProbe m_probe;
};
