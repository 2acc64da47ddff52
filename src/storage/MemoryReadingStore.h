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
    bool isOpen() const override { return m_open; }
    void open() override;
    void close() override;
    // Close and open: an open, empty table.
    void reset();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant value(int row, int field) const override;

protected:
    void storeRecord(const QList<QVariant>& values) override;

private:
    QList<QList<QVariant>> m_rows;
    bool m_open = false;
};
