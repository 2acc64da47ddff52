/*
 * Sends each update of a monitored stack to the store that keeps its kind. Module tables go to the
 * active store, or to the memory table if no switch was given; the rest goes to the database
 * alone. With a switch, its update() must have run before the first module table, because active()
 * is null until then.
 */
#include "ReadingStoreOutput.h"

#include "DatabaseReadingStore.h"
#include "HealthSchema.h"
#include "MemoryReadingStore.h"
#include "ReadingStoreSwitch.h"
#include "core/updates/StackUpdate.h"

ReadingStoreOutput::ReadingStoreOutput(MemoryReadingStore& latest) : m_memory(latest) {}

ReadingStoreOutput::ReadingStoreOutput(ReadingStoreSwitch& stores)
    : m_memory(stores.memory()), m_stores(&stores), m_database(&stores.database())
{
}

void ReadingStoreOutput::take(const StackUpdate& update)
{
    if (const auto* table = update.content<ModuleTableReading>()) {
        ReadingStore* store = m_stores ? m_stores->active() : &m_memory;
        // The memory table holds one reply: the new one replaces it.
        if (store == &m_memory)
            m_memory.reset();
        // One reply goes in together: the database store writes it in one transaction.
        store->appendReadings(table->modules);
        return;
    }
    // Null when built on the memory table alone: anything but a module table is then dropped.
    if (!m_database)
        return;
    if (const auto* cells = update.content<CellTable>())
        m_database->appendCells(*cells, update.reading.readAt);
    else if (update.event == StackUpdate::Event::AlarmRaised)
        m_database->alarmRaised(update.alarm);
    else if (update.event == StackUpdate::Event::AlarmCleared)
        m_database->alarmCleared(update.alarm);
    else if (const std::optional<HealthRecord> health = HealthRecord::of(update))
        m_database->appendHealth(*health);
}
