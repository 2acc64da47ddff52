#pragma once

#include "ReadingStore.h"

// The in-memory table of the latest "unit" reply, kept in the order of the
// Unit text (1, 10, 11, 2, ...). Closing it discards its records.
class MemoryReadingStore : public ReadingStore
{
    Q_OBJECT
public:
    static constexpr int TextWidth = 20;

    using ReadingStore::ReadingStore;

    const QList<FieldDef>& fields() const override;
    void open() override;
    // Close and open: an open, empty table.
    void reset();

protected:
    void storeRecord(const Row& values) override;
};
