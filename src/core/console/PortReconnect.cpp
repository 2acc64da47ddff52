#include "PortReconnect.h"

#include "ComPort.h"
#include "NetworkPortAddress.h"
#include "StablePortName.h"
#include "ground/AppError.h"

#include <QFileInfo>

PortReconnect::PortReconnect(ComPort& port, QObject* parent)
    : QObject(parent), m_port(port), m_stableFolder(StablePortName::ByIdFolder)
{
    m_timer.setInterval(RetryMs);
    connect(&m_timer, &QTimer::timeout, this, &PortReconnect::attempt);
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
    m_timer.stop();
    m_probe.cancel();
}

void PortReconnect::onOpened()
{
    // Learnt while the device is there: once it has gone its name leads nowhere.
    m_stableName = StablePortName::of(m_port.settings().port, m_stableFolder);
    if (!m_attempting)
        m_timer.stop(); // the operator connected
}

void PortReconnect::onLost(const QString& reason)
{
    if (!m_enabled)
        return;
    emit status(QStringLiteral("Connection lost: %1. Trying to reconnect every %2 s")
                    .arg(reason)
                    .arg(RetryMs / 1000));
    m_timer.start();
}

void PortReconnect::attempt()
{
    if (m_port.connected()) {
        m_timer.stop();
        return;
    }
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
    if (m_port.connected() || !m_timer.isActive())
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
    m_timer.stop();
    const QString name = m_port.settings().port;
    const QString device = QFileInfo(name).canonicalFilePath();
    emit status(device.isEmpty() || device == name
                    ? QStringLiteral("Reconnected to %1").arg(name)
                    : QStringLiteral("Reconnected to %1 (%2)").arg(name, device));
    emit reconnected();
}
