#pragma once

#include "ComPortSettings.h"
#include "NetworkPortAddress.h"
#include "Rfc2217Codec.h"

#include <QIODevice>
#include <functional>
#include <memory>

// A console's line over TCP, raw or as a telnet COM port, read and written
// like the serial device it stands for. Qt Network does the work, which the
// viewer loads with the network module when a network console is first opened.
class NetworkLine : public QIODevice
{
public:
    static constexpr int ConnectTimeoutMs = 3000;

    // Throws AppError when the network module cannot be loaded.
    static std::unique_ptr<NetworkLine> make();

    // Connects to `address` and opens; on failure returns the open error
    // naming `portName` (empty when open) and stays closed: no exception
    // leaves the network module. A COM-port server gets `settings`.
    [[nodiscard]] virtual QString connectTo(const NetworkPortAddress& address,
                                            const ComPortSettings& settings, const QString& portName) = 0;
    // New line settings for a COM-port server; a raw bridge keeps its own.
    virtual void setLine(const ComPortSettings& settings) = 0;
    // Forgets what was written and has not gone to the network yet.
    virtual void discardOutput() = 0;
    // What the server confirmed of the line settings (COM-port servers only).
    virtual Rfc2217Codec::Confirmed confirmedLine() const = 0;

    // Told once when the connection has gone (server closed it, network
    // error) while the line is still open.
    void onLost(std::function<void(const QString& reason)> handler) { m_lost = std::move(handler); }

protected:
    void reportLost(const QString& reason)
    {
        if (m_lost)
            m_lost(reason);
    }

private:
    std::function<void(const QString&)> m_lost;
};
