/*
 * Runs one knock at a time and turns its outcome into a signal. A name that cannot be parsed or a
 * module that cannot be loaded is reported through unreachable() as well, so start() does not
 * throw these errors.
 */
#include "NetworkProbe.h"

#include "NetworkPortAddress.h"
#include "ground/AppError.h"

NetworkProbe::NetworkProbe(QObject* parent) : QObject(parent) {}

NetworkProbe::~NetworkProbe() = default;

void NetworkProbe::start(const QString& portName)
{
    cancel();
    NetworkPortAddress address;
    try {
        address = NetworkPortAddress::parse(portName);
        if (!m_knock)
            m_knock = NetworkKnock::make();
    } catch (const AppError& error) {
        failLater(error.text());
        return;
    }
    m_running = true;
    m_knock->start(portName, address.host, address.port, TimeoutMs, [this](const QString& failure) {
        // Cleared before the signals, so a slot that calls start() again does not have its new
        // running state overwritten.
        m_running = false;
        if (failure.isEmpty())
            emit reachable();
        else
            emit unreachable(failure);
    });
}

void NetworkProbe::cancel()
{
    m_running = false;
    if (m_knock)
        m_knock->abort();
}

// With this object as context, the queued call is dropped if the probe is destroyed first.
void NetworkProbe::failLater(const QString& reason)
{
    // As a refused connection would: after start() has returned.
    QMetaObject::invokeMethod(
        this, [this, reason] { emit unreachable(reason); }, Qt::QueuedConnection);
}
