#include "PortReconnect.h"

#include "ComPort.h"
#include "NetworkPortAddress.h"
#include "StablePortName.h"
#include "ground/AppError.h"

#include <QFileInfo>

PortReconnect::PortReconnect(ComPort& port, QObject* parent)
    : QObject(parent), m_port(port), m_stableFolder(StablePortName::ByIdFolder)
{
    connect(&m_retry, &RetryBackoff::due, this, &PortReconnect::attempt);
    connect(&port, &ComPort::opened, this, &PortReconnect::onOpened);
    connect(&port, &ComPort::deviceLost, this, &PortReconnect::onLost);
    // A console that does not answer is looked at again by the next attempt, without a word.
    connect(&m_probe, &NetworkProbe::reachable, this, &PortReconnect::openNow);
}

void PortReconnect::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        cancel();
}

void PortReconnect::cancel()
{
    m_retry.cancel();
    m_probe.cancel();
}

void PortReconnect::onOpened()
{
    // Learnt while the device is there: once it has gone its name leads nowhere.
    m_stableName = StablePortName::of(m_port.settings().port, m_stableFolder);
    if (!m_attempting)
        m_retry.cancel(); // the operator connected
}

void PortReconnect::onLost(const QString& reason)
{
    if (!m_enabled)
        return;
    emit status(QStringLiteral("Connection lost: %1. Trying to reconnect every %2 s")
                    .arg(reason)
                    .arg(m_retry.delayMs() / 1000));
    m_retry.schedule();
}

void PortReconnect::attempt()
{
    if (m_port.connected())
        return;
    // The next attempt is armed first: they follow every 2 s, whatever this one does.
    m_retry.schedule();
    ComPortSettings settings = m_port.settings();
    if (NetworkPortAddress::isNetworkName(settings.port)) {
        if (!m_probe.running())
            m_probe.start(settings.port);
        return;
    }
    if (!m_stableName.isEmpty() && settings.port != m_stableName && QFileInfo::exists(m_stableName)) {
        settings.port = m_stableName;
        m_port.setSettings(settings);
    }
    openNow();
}

void PortReconnect::openNow()
{
    // The operator may have connected or given up while the console was looked at.
    if (m_port.connected() || !m_retry.scheduled())
        return;
    m_attempting = true;
    try {
        m_port.open();
    } catch (const AppError&) {
        // Not there yet: the next attempt in 2 s, without a word.
    }
    m_attempting = false;
    if (!m_port.connected())
        return;
    m_retry.cancel();
    const QString name = m_port.settings().port;
    const QString device = QFileInfo(name).canonicalFilePath();
    emit status(device.isEmpty() || device == name
                    ? QStringLiteral("Reconnected to %1").arg(name)
                    : QStringLiteral("Reconnected to %1 (%2)").arg(name, device));
    emit reconnected();
}
