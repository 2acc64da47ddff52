#pragma once

#include "ReadingStore.h"

// The in-memory table of the latest "unit" reply, kept in unit order (1, 2,
// ..., 10, 11; units that are no number after them). Closing it discards its
// records.
class MemoryReadingStore : public ReadingStore
{
    Q_OBJECT
public:
    explicit MemoryReadingStore(QObject* parent = nullptr) : ReadingStore(StoreKind::Memory, parent) {}

    void open() override;
    // Close and open: an open, empty table.
    void reset();
    // Each reading's identifier is its unit's text.
    void appendReadings(const QList<ModuleReading>& readings) override;
};
