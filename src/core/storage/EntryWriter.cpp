/*
 * Routes each pending entry to the writer of its table, all on one database connection. The four
 * writers are built on first use and then kept, so later entries reuse them; those for cells,
 * alarms and health have their table ensured just before. Transactions are neither begun nor
 * committed here, so the caller must do both around its calls.
 */
#include "EntryWriter.h"

#include "AlarmSchema.h"
#include "ReadingTableScripts.h"

EntryWriter::EntryWriter(QSqlDatabase db) : m_db(db) {}

QString EntryWriter::failureText(PendingEntry::Kind kind)
{
    switch (kind) {
    case PendingEntry::Kind::Readings:
        // Readings leave the switch for the return at the end, which also serves a value outside
        // the enum.
        break;
    case PendingEntry::Kind::Cells:
        return QStringLiteral("The cell readings were not stored");
    case PendingEntry::Kind::AlarmRaised:
    case PendingEntry::Kind::AlarmCleared:
        return QStringLiteral("The alarm was not stored");
    case PendingEntry::Kind::Health:
        return QStringLiteral("The health listing was not stored");
    }
    return QStringLiteral("The readings were not stored");
}

ReadingWriter& EntryWriter::readings()
{
    // No table is ensured here, unlike in the three accessors below.
    if (!m_readings)
        m_readings.emplace(m_db, failureText(PendingEntry::Kind::Readings));
    return *m_readings;
}

CellWriter& EntryWriter::cells()
{
    if (!m_cells) {
        // A database set up before there were cell tables gets one now.
        ReadingTableScripts::ensureTable(m_db, CellSchema::Table);
        m_cells.emplace(m_db, failureText(PendingEntry::Kind::Cells));
    }
    return *m_cells;
}

AlarmWriter& EntryWriter::alarms()
{
    if (!m_alarms) {
        ReadingTableScripts::ensureTable(m_db, AlarmSchema::Table);
        // Raising and clearing share this writer, and failureText gives both kinds the same words,
        // so either kind would do here.
        m_alarms.emplace(m_db, failureText(PendingEntry::Kind::AlarmRaised));
    }
    return *m_alarms;
}

HealthWriter& EntryWriter::health()
{
    if (!m_health) {
        ReadingTableScripts::ensureTable(m_db, HealthSchema::Table);
        m_health.emplace(m_db, failureText(PendingEntry::Kind::Health));
    }
    return *m_health;
}

QList<QVariant> EntryWriter::write(const PendingEntry& entry, bool skipStored, bool* written)
{
    bool wrote = false;
    QList<QVariant> ids;
    switch (entry.kind) {
    case PendingEntry::Kind::Readings:
        ids = readings().write(entry.readings, skipStored, &wrote);
        break;
    case PendingEntry::Kind::Cells:
        wrote = cells().write(entry.cells, skipStored);
        break;
    case PendingEntry::Kind::AlarmRaised:
        wrote = alarms().raise(entry.alarm, skipStored);
        break;
    case PendingEntry::Kind::AlarmCleared:
        alarms().clear(entry.alarm);
        return ids;
    case PendingEntry::Kind::Health:
        wrote = health().write(entry.health, skipStored);
        break;
    }
    // Set to true but never back to false, so one flag can be passed through several calls to
    // learn whether any of them wrote; the caller must start it at false.
    if (written && wrote)
        *written = true;
    return ids;
}

void EntryWriter::writeAll(const QList<ModuleReading>& records)
{
    if (!records.isEmpty())
        readings().writeAll(records);
}
