/*
 * A locked queue read in two steps: next() copies the oldest entry and done() removes it once
 * kept, so an entry in work is still in the list when close() takes everything.
 */
#include "ArchiveInbox.h"

#include <QMutexLocker>

void ArchiveInbox::push(const PendingEntry& entry)
{
    QMutexLocker lock(&m_mutex);
    m_entries.append(entry);
    m_waiting += entry.size();
}

bool ArchiveInbox::next(PendingEntry* entry)
{
    QMutexLocker lock(&m_mutex);
    if (m_closed || m_entries.isEmpty())
        return false;
    *entry = m_entries.first();
    return true;
}

void ArchiveInbox::done()
{
    QMutexLocker lock(&m_mutex);
    // close() may have emptied the list since next().
    if (m_closed || m_entries.isEmpty())
        return;
    m_waiting -= m_entries.first().size();
    m_entries.removeFirst();
}

QList<PendingEntry> ArchiveInbox::close()
{
    QMutexLocker lock(&m_mutex);
    m_closed = true;
    m_waiting = 0;
    return std::exchange(m_entries, {});
}

int ArchiveInbox::waiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting;
}
