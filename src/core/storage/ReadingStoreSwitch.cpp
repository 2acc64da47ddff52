/*
 * Names the active store and opens or closes the database table to match. No store is active until
 * the first update().
 */
#include "ReadingStoreSwitch.h"

#include "DatabaseReadingStore.h"
#include "MemoryReadingStore.h"

ReadingStoreSwitch::ReadingStoreSwitch(MemoryReadingStore& memory, DatabaseReadingStore& database,
                                       QObject* parent)
    : QObject(parent), m_memory(memory), m_database(database)
{
}

bool ReadingStoreSwitch::memoryActive() const
{
    return m_active == &m_memory;
}

void ReadingStoreSwitch::update(bool useDatabase)
{
    m_active = useDatabase ? static_cast<ReadingStore*>(&m_database) : &m_memory;
    // Sent before the database store is closed or reopened, so listeners have already switched by
    // then.
    emit activeChanged(m_active);
    if (useDatabase) {
        if (m_loggedOn) {
            m_database.close();
            m_database.setOrder(ReadingOrder::newestFirst());
            m_database.open();
        }
    } else {
        m_database.close();
    }
}

void ReadingStoreSwitch::setLoggedOn(bool useDatabase)
{
    // Set before update(), which opens the database only when this flag is true.
    m_loggedOn = true;
    update(useDatabase);
}

void ReadingStoreSwitch::sortDatabaseBy(const ReadingOrder& order)
{
    m_database.sort(order);
}
