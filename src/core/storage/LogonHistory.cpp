/*
 * Puts the newest logon first, moving an equal earlier one up.
 */
#include "LogonHistory.h"

void LogonHistory::add(const LogonHistoryEntry& entry)
{
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    while (m_entries.size() > MaxEntries)
        m_entries.removeLast();
}
