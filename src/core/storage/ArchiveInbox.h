#pragma once

#include "PendingEntry.h"

#include <QList>
#include <QMutex>

// Entries handed from the program's thread to the archive's thread. Each
// stays here until the archive has it in the database or in the waiting
// file, so that at the end of the run whatever that thread did not take can
// still be kept, even when the thread hangs in a database call. Used from
// both threads.
class ArchiveInbox
{
public:
    void push(const PendingEntry& entry);
    // The oldest entry not kept yet; false when there is none or the inbox is closed.
    bool next(PendingEntry* entry);
    // The entry next() gave is kept.
    void done();
    // Everything not kept yet, the entry being stored included; the archive
    // is given nothing more.
    QList<PendingEntry> close();
    // Readings (cells, alarms) not kept yet.
    int waiting() const;

private:
    mutable QMutex m_mutex;
    QList<PendingEntry> m_entries;
    int m_waiting = 0;
    bool m_closed = false;
};
