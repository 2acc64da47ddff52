/*
 * Opens a serial port inside open(), whose error goes straight to the caller, while a network name
 * goes through the probe first and ends later in openNow() or failed().
 */
#include "PortOpening.h"

#include "ComPort.h"
#include "NetworkPortAddress.h"
#include "ground/AppError.h"

PortOpening::PortOpening(ComPort& port, QObject* parent) : QObject(parent), m_port(port)
{
    connect(&m_probe, &NetworkProbe::reachable, this, &PortOpening::openNow);
    connect(&m_probe, &NetworkProbe::unreachable, this, &PortOpening::failed);
}

void PortOpening::open()
{
    if (NetworkPortAddress::isNetworkName(m_port.settings().port)) {
        m_probe.start(m_port.settings().port);
        return;
    }
    // A probe still running for an earlier network name would otherwise call openNow() later.
    m_probe.cancel();
    m_port.open();
    emit opened();
}

void PortOpening::openNow()
{
    // This runs from the probe's signal, where no caller waits to catch the error, so it leaves as
    // failed().
    try {
        m_port.open();
    } catch (const AppError& error) {
        emit failed(error.text());
        return;
    }
    emit opened();
}
