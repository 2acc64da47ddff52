#pragma once

#include "core/updates/MonitorOutput.h"

class DatabaseReadingStore;
class MemoryReadingStore;
class ReadingStoreSwitch;

// A monitored stack's readings in the reading store: the memory table holds
// the latest module table, the database table every one. Cell tables and
// alarms go to the database beside its readings, which keeps them only while
// it is open.
class ReadingStoreOutput : public MonitorOutput
{
public:
    // The memory table alone.
    explicit ReadingStoreOutput(MemoryReadingStore& latest);
    // Whichever store `stores` names active.
    explicit ReadingStoreOutput(ReadingStoreSwitch& stores);

    // A store's error ends the module table's storing and reaches the monitor.
    void take(const StackUpdate& update) override;

private:
    MemoryReadingStore& m_memory;
    ReadingStoreSwitch* m_stores = nullptr;
    DatabaseReadingStore* m_database = nullptr;
};
