#pragma once

#include <QString>
#include <functional>
#include <memory>

// Connects to a network console's host and port and hangs up, to learn
// whether it answers. Qt Network does the work, which the viewer loads with
// the network module when a network console is first looked at.
class NetworkKnock
{
public:
    // Empty when the console answered; else the open error its port would have thrown.
    using Done = std::function<void(const QString& failure)>;

    virtual ~NetworkKnock() = default;

    // Throws AppError when the network module cannot be loaded.
    static std::unique_ptr<NetworkKnock> make();

    // `done` follows once, within `timeoutMs`, unless aborted first. A knock
    // that runs is started anew.
    virtual void start(const QString& portName, const QString& host, quint16 port, int timeoutMs,
                       Done done) = 0;
    virtual void abort() = 0;
};
