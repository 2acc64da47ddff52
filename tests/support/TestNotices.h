/*
 * Builds alarm notices, and the stack updates that carry them, from a few strings and a time.
 * testNotice() fills in the notice, alarmUpdate() turns it into a raised or cleared event, and
 * lowCell() chains the two.
 */
#pragma once

#include "core/notify/AlarmNotice.h"
#include "core/updates/StackUpdate.h"

#include <QDateTime>

// Alarms as the notifier and its channels meet them.
inline const QDateTime NoticeTime(QDate(2026, 12, 16), QTime(12, 0, 5));

inline AlarmNotice testNotice(bool raised, const QString& module, const QString& cell, const QString& what,
                              const QString& value, const QDateTime& time = NoticeTime)
{
    AlarmNotice notice;
    notice.raised = raised;
    notice.stack = QStringLiteral("SIM0000000000001");
    // The cell alone decides the kind and subject: "" gives ModuleState on "Volt.St", "4" gives
    // CellState on "Volt. State".
    notice.alarm.kind = cell.isEmpty() ? AlarmKind::ModuleState : AlarmKind::CellState;
    notice.alarm.module = module;
    notice.alarm.cell = cell;
    notice.alarm.subject = cell.isEmpty() ? QStringLiteral("Volt.St") : QStringLiteral("Volt. State");
    notice.alarm.what = what;
    notice.alarm.value = value;
    notice.alarm.raised = time;
    // A cleared notice has the same time for raised and cleared, so its alarm lasted no time.
    if (!raised)
        notice.alarm.cleared = time;
    return notice;
}

inline StackUpdate alarmUpdate(const AlarmNotice& notice)
{
    StackUpdate update;
    update.event = notice.raised ? StackUpdate::Event::AlarmRaised : StackUpdate::Event::AlarmCleared;
    update.stack = notice.stack;
    update.time = notice.time();
    update.alarm = notice.alarm;
    return update;
}

// The alarm of cell `cell` of module 1 that is low, raised or cleared at `time`.
inline StackUpdate lowCell(int cell, bool raised = true, const QDateTime& time = NoticeTime)
{
    // lowCell(4) gives cell "4" and the text "Cell 4 Volt. State is Low".
    return alarmUpdate(testNotice(raised, QStringLiteral("1"), QString::number(cell),
                                  QStringLiteral("Cell %1 Volt. State is Low").arg(cell),
                                  QStringLiteral("Low"), time));
}
