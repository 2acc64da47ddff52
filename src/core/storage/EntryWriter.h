#pragma once

#include "AlarmWriter.h"
#include "CellWriter.h"
#include "HealthWriter.h"
#include "PendingEntry.h"
#include "ReadingWriter.h"

#include <QSqlDatabase>
#include <optional>

// Writes entries of every kind (readings, cell tables, alarm changes, health rows) inside a
// transaction its caller holds. Each table's writer is made when first needed,
// so a transaction of readings alone never touches the other tables.
class EntryWriter
{
public:
    // Throws DatabaseError.
    explicit EntryWriter(QSqlDatabase db);

    // One entry; for readings the identifiers the database gave. With
    // `skipStored`, what the database holds already is left out; `written`
    // tells whether anything was not. A cleared alarm is always written (it
    // is the same done twice) and leaves `written` alone.
    QList<QVariant> write(const PendingEntry& entry, bool skipStored = false, bool* written = nullptr);
    // Readings whose identifiers nobody waits for.
    void writeAll(const QList<ModuleReading>& readings);

    // What failed, for the text of an error about an entry.
    static QString failureText(PendingEntry::Kind kind);

private:
    ReadingWriter& readings();
    CellWriter& cells();
    AlarmWriter& alarms();
    HealthWriter& health();

    QSqlDatabase m_db;
    std::optional<ReadingWriter> m_readings;
    std::optional<CellWriter> m_cells;
    std::optional<AlarmWriter> m_alarms;
    std::optional<HealthWriter> m_health;
};
