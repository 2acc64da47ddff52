#pragma once

#include "NetworkKnock.h"

#include <QObject>
#include <QString>
#include <memory>

// Looks whether a network console answers before the port is opened: opening
// waits for the connection, which for a bridge that is off (no answer at all)
// would hold the event loop (the window, the logger) for seconds at every attempt. Here the
// wait runs on the event loop; once the bridge has answered, opening the port
// takes a moment.
class NetworkProbe : public QObject
{
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 3000; // as long as opening would wait

    explicit NetworkProbe(QObject* parent = nullptr);
    ~NetworkProbe() override;

    // Connects to the console's host and port and hangs up; reachable() or
    // unreachable() follows. A probe that runs is started anew.
    void start(const QString& portName);
    bool running() const { return m_running; }
    void cancel();

signals:
    void reachable();
    // The text of the open error the port would have thrown.
    void unreachable(const QString& reason);

private:
    void failLater(const QString& reason);

    // Made at the first start: only network consoles need it.
    std::unique_ptr<NetworkKnock> m_knock;
    bool m_running = false;
};
