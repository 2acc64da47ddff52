/*
 * Boils the poll events down to one online flag that changed() announces. A complete reply sets it
 * and rearms the timer; losing the port also stops the timer, as there is nothing left to time
 * out.
 */
#include "StackAvailability.h"

#include "core/updates/StackUpdate.h"

StackAvailability::StackAvailability(int intervalS, QObject* parent) : QObject(parent)
{
    m_stale.setSingleShot(true);
    // Polling every 10 s gives 3 * 10 * 1000 = 30000 ms.
    m_stale.setInterval(SilentPolls * intervalS * 1000);
    connect(&m_stale, &QTimer::timeout, this, [this] { set(false); });
}

void StackAvailability::take(const StackUpdate& update)
{
    switch (update.event) {
    case StackUpdate::Event::ReplyRead:
        m_silences = 0;
        m_stale.start();
        set(true);
        break;
    case StackUpdate::Event::ConsoleSilent:
        if (++m_silences >= SilentPolls)
            set(false);
        break;
    case StackUpdate::Event::PortLost:
        m_stale.stop();
        set(false);
        break;
    case StackUpdate::Event::PortOpened:
    case StackUpdate::Event::AlarmRaised:
    case StackUpdate::Event::AlarmCleared:
        break;
    }
}

void StackAvailability::set(bool online)
{
    // An empty m_online equals neither value, so the first call emits even for false.
    if (m_online == online)
        return;
    m_online = online;
    emit changed(online);
}
