/*
 * Switches the port to the wake-up speed, writes the frame and leaves it to a one-shot timer to
 * bring the set speed back. The running timer is also the busy flag, so a second start() during
 * the rest does nothing, and closing the port ends the wake-up with neither finished() nor
 * failed().
 */
#include "ConsoleWakeUp.h"

#include "ComPort.h"
#include "ground/AppError.h"

ConsoleWakeUp::ConsoleWakeUp(ComPort& port, QObject* parent) : QObject(parent), m_port(port)
{
    m_rest.setSingleShot(true);
    m_rest.setInterval(RestMs);
    connect(&m_rest, &QTimer::timeout, this, &ConsoleWakeUp::finish);
    // A closed port opens again at its set speed.
    connect(&m_port, &ComPort::closed, &m_rest, &QTimer::stop);
}

QString ConsoleWakeUp::unwakeableText(const QString& port)
{
    return QStringLiteral("The console on %1 cannot be woken: its line speed is not ours to set; a console "
                          "asleep at %2 baud wakes only to a frame at that speed, which a COM-port server "
                          "(rfc2217://) can set")
        .arg(port)
        .arg(FrameBaud);
}

void ConsoleWakeUp::start()
{
    if (running())
        return;
    if (!m_port.connected())
        throw AppError(QStringLiteral("Port Not Open"));
    if (!m_port.canSetLineSpeed())
        throw AppError(unwakeableText(m_port.settings().port));
    m_port.setLineSpeed(FrameBaud);
    try {
        m_port.writeText(Frame);
    } catch (const AppError&) {
        // The timer has not started yet, so finish() would not restore the speed; 0 stands for the
        // set speed.
        m_port.setLineSpeed(0);
        throw;
    }
    m_rest.start();
    emit started();
}

void ConsoleWakeUp::finish()
{
    try {
        m_port.setLineSpeed(0);
    } catch (const AppError& error) {
        emit failed(error.text());
        return;
    }
    emit finished();
}
