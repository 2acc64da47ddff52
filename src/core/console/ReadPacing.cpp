/*
 * Switches the port's read notifier off after a read and on again when a single-shot timer fires
 * or stop() cuts the rest short.
 */
#include "ReadPacing.h"

#include <QSerialPort>
#include <QSocketNotifier>

ReadPacing::ReadPacing(QSerialPort& port, QObject* parent) : QObject(parent), m_port(port)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(RestMs);
    connect(&m_timer, &QTimer::timeout, this, &ReadPacing::listen);
}

void ReadPacing::rest()
{
    // A rest already running is not prolonged, so frequent calls cannot keep the port from
    // listening.
    if (m_timer.isActive() || !m_port.isOpen())
        return;
    // The pointer turns null when the port deletes its notifier, and the next rest() then searches
    // again.
    if (!m_notifier) {
        const QList<QSocketNotifier*> notifiers = m_port.findChildren<QSocketNotifier*>();
        for (QSocketNotifier* notifier : notifiers) {
            if (notifier->type() == QSocketNotifier::Read)
                m_notifier = notifier;
        }
        if (!m_notifier)
            return;
    }
    if (!m_notifier->isEnabled())
        return; // the port itself stopped listening (its buffer is full); it knows when to start
    m_notifier->setEnabled(false);
    m_timer.start();
}

void ReadPacing::stop()
{
    // Only a rest begun here is ended: a notifier the port itself switched off stays off.
    if (m_timer.isActive()) {
        m_timer.stop();
        listen();
    }
}

void ReadPacing::listen()
{
    if (m_notifier && m_port.isOpen())
        m_notifier->setEnabled(true);
}
