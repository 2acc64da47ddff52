#pragma once

#include "CellSchema.h"
#include "HealthSchema.h"
#include "core/records/ModuleReading.h"
#include "core/records/Alarm.h"

#include <QByteArray>
#include <QList>

// One line of the file of what waits for the database: the readings of a
// reply (a JSON array, as the file has always held them), the cells of a cell
// table, a row of a health listing, or an alarm raised or cleared (JSON objects).
struct PendingEntry
{
    enum class Kind { Readings, Cells, AlarmRaised, AlarmCleared, Health };

    Kind kind = Kind::Readings;
    QList<ModuleReading> readings;
    CellTableRecord cells;
    Alarm alarm;
    HealthRecord health;

    PendingEntry() = default;
    // The readings of a reply, the entry met most.
    PendingEntry(const QList<ModuleReading>& reply) : readings(reply) {}
    static PendingEntry cellTable(const CellTableRecord& cells);
    static PendingEntry alarmChange(Kind kind, const Alarm& alarm);
    static PendingEntry healthRow(const HealthRecord& health);

    // How many it counts for among the waiting readings: one per reading or
    // cell, one for an alarm or a health row.
    int size() const;

    QByteArray encode() const;
    // False for a line that is none of them, or lacks what storing needs.
    static bool decode(const QByteArray& line, PendingEntry* entry);
    // Marks that occur once per counted reading in an encoded line.
    static QList<QByteArray> countMarks();
};
