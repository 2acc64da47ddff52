#pragma once

#include "core/records/Alarm.h"
#include "core/records/CellTable.h"
#include "core/records/ModuleReading.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

// What the reading archive's tests hand it: the readings of a reply, a cell
// table and an alarm, at a fixed time.
namespace TestEntries {
inline const QDateTime Start(QDate(2025, 3, 16), QTime(14, 5, 33, 250));

// One reading per unit, `msec` after Start.
inline QList<ModuleReading> reply(const QStringList& units, int msec, const QString& volt = "49871")
{
    QList<ModuleReading> records;
    for (const QString& unit : units)
        records.append({unit, volt, "Normal", "Normal", "87", "85", Start.addMSecs(msec)});
    return records;
}

inline CellTable cells(int module, int count)
{
    CellTable table;
    table.module = module;
    for (int i = 0; i < count; ++i) {
        CellReading cell;
        cell.module = module;
        cell.cell = i;
        cell.voltageMv = 3300 + i;
        table.readings.append(cell);
    }
    return table;
}

inline Alarm lowAlarm()
{
    Alarm alarm;
    alarm.kind = AlarmKind::ModuleState;
    alarm.module = "1";
    alarm.subject = "Volt.St";
    alarm.what = "Volt.St is Low";
    alarm.value = "Low";
    alarm.raised = Start;
    return alarm;
}
} // namespace TestEntries
