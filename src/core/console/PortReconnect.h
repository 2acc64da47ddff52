#pragma once

#include "NetworkProbe.h"
#include "ground/RetryBackoff.h"

#include <QObject>
#include <QString>

class ComPort;

// Opens the port again after its device vanished (adapter pulled, cable or
// power gone): every 2 s, quietly, until it opens or the operator connects or
// disconnects. A USB adapter is looked for under its stable name, so it is
// found when it comes back as another device. A console on the network is
// looked at first, on the event loop: one that does not answer holds nothing
// up. Off by default.
class PortReconnect : public QObject
{
    Q_OBJECT
public:
    static constexpr int RetryMs = 2000;

    explicit PortReconnect(ComPort& port, QObject* parent = nullptr);

    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    bool trying() const { return m_retry.scheduled(); }
    // Stops trying (the operator disconnected).
    void cancel();
    // Where stable names are looked for (tests).
    void setStableFolder(const QString& folder) { m_stableFolder = folder; }
    // The stable name of the device opened last, if it has one.
    const QString& stableName() const { return m_stableName; }

signals:
    // What is happening, for the status line.
    void status(const QString& text);
    // The port is open again.
    void reconnected();

private:
    void onOpened();
    void onLost(const QString& reason);
    void attempt();
    void openNow();

    ComPort& m_port;
    // A fixed period: every attempt waits as long.
    RetryBackoff m_retry{RetryMs, RetryMs, this};
    NetworkProbe m_probe;
    QString m_stableFolder;
    QString m_stableName;
    bool m_enabled = false;
    bool m_attempting = false;
};
