/*
 * Counts a poll as answered once both the module table and "stat" have come since pollStarted(),
 * in either order; m_open then closes, so further replies cannot count the same poll twice.
 */
#include "PollCounter.h"

#include "core/updates/StackUpdate.h"

void PollCounter::pollStarted()
{
    ++m_started;
    m_open = true;
    m_table = false;
    m_stat = false;
}

void PollCounter::tableRead(int readings)
{
    m_readings += quint64(readings);
    m_table = true;
    check();
}

void PollCounter::statRead()
{
    m_stat = true;
    check();
}

void PollCounter::check()
{
    if (m_open && m_table && m_stat) {
        ++m_answered;
        m_open = false;
    }
}

void PollCounter::take(const StackUpdate& update)
{
    if (const auto* table = update.content<ModuleTableReading>())
        tableRead(int(table->modules.size()));
    else if (update.content<StatValues>())
        statRead();
}
