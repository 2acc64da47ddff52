/*
 * Makes StackUpdate objects for tests in two ways. Table and text replies are written as console
 * lines, a header followed by rows, and go through reply(), which has ReplyReader parse them, so a
 * test gets the reading that such text really yields. Link events and alarms carry no console text
 * and are filled in directly. The row functions vary only a few columns and keep the rest fixed,
 * and each column must stay under its header. The caller gives the time, and the stack is "S1"
 * unless reply() is told otherwise.
 */
#pragma once

#include "core/console/ConsoleReply.h"
#include "core/replies/ReplyReader.h"
#include "core/updates/StackUpdate.h"

#include <QDateTime>
#include <QStringList>

// Updates of a monitored stack as its link makes them, from console text read
// by the real reader.
namespace StackUpdates {

// Here Curr.St comes before Volt.St, while PowerHeader and CellHeader have them the other way
// round; a row copied between tables would swap the two states.
inline const QString UnitHeader = "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Curr.St  "
                                  "Volt.St  Temp.St  CoulombAH                CoulombWH               Time";
inline const QString PowerHeader =
    "Power Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Volt.St  Curr.St  "
    "Temp.St  Coulomb  Time                 B.V.St   B.T.St   MosTempr M.T.St";

// A described unit row: millivolts, milliamperes, millidegrees, states, AH %.
inline QString unitRow(int unit, int millivolts = 48996, int milliamperes = 0, int millidegrees = 27000,
                       const QString& base = "Idle", const QString& volt = "Normal", int ah = 20)
{
    // The voltage state is %6, the third state column, to match the header. unitRow(2) reads 2,
    // 48996, 0, 27000 and so on, with Idle, Normal, Normal, Normal and 20%. Only the percentage
    // follows `ah`: the 10000 mAH beside it stays, as does the row's own clock.
    return QString(
               "%1      %2  %3  %4  20000  20000  3230   3288    %5     Normal   %6   Normal    %7%          "
               "10000 mAH  51%            1234 WH 2025-12-05 05:10:38")
        .arg(unit)
        .arg(millivolts)
        .arg(milliamperes)
        .arg(millidegrees)
        .arg(base, volt)
        .arg(ah);
}

// A "pwr" row; `present` false: an absent slot.
inline QString powerRow(int module, bool present = true, int millivolts = 49726, int milliamperes = -3037)
{
    // Dashes fill the seven measured columns so that Absent still falls under Base.St; the voltage
    // and current arguments are not used.
    if (!present)
        return QString::number(module) +
               "     -      -      -      -      -      -      -      Absent   -        -  "
               "      -        -        -                    -        -        -        -";
    // The base state is Dischg whatever the current, so a positive `milliamperes` gives a row that
    // contradicts itself.
    return QString("%1     %2  %3  29300  26000  26600  3315   3316   Dischg   Normal   Normal   Normal   "
                   "96%      "
                   "2026-07-17 01:20:56  Normal   Normal  27100    Normal")
        .arg(module)
        .arg(millivolts)
        .arg(milliamperes);
}

// Stack and time go both into the update and to the reader, so the reading and its envelope agree.
// The event keeps its default.
inline StackUpdate reply(const QString& command, const QStringList& lines, const QDateTime& time,
                         const QString& stack = "S1")
{
    StackUpdate update;
    update.stack = stack;
    update.time = time;
    update.command = command;
    update.reading = ReplyReader::read(ConsoleReply{command, lines, true}, stack, time);
    return update;
}

inline StackUpdate unitTable(const QStringList& rows, const QDateTime& time)
{
    return reply("unit", QStringList{UnitHeader} + rows, time);
}

inline StackUpdate powerTable(const QStringList& rows, const QDateTime& time)
{
    return reply("pwr", QStringList{PowerHeader} + rows, time);
}

inline StackUpdate stat(int cycles, int resets, const QDateTime& time)
{
    return reply(
        "stat",
        {QString("CYCLE Times         : %1").arg(cycles), QString("Reset Times         : %1").arg(resets)},
        time);
}

// The default for info(); a test that needs another barcode or version passes its own list, which
// replaces all of these lines.
inline const QStringList InfoLines = {"Device address      : 1",
                                      "Manufacturer        : QVL Systems test console",
                                      "Device name         : SC0500A-100S",
                                      "Board version       : H48050",
                                      "Main Soft version   : B69.6",
                                      "Barcode             : SIM0000000000001"};

inline StackUpdate info(const QDateTime& time, const QStringList& lines = InfoLines)
{
    return reply("info", lines, time);
}

// No reader runs here, so `reading` stays as constructed. The stack is fixed to "S1", the default
// of reply(), so events and replies made here belong to one stack.
inline StackUpdate linkEvent(StackUpdate::Event kind, const QDateTime& time, const QString& command = "unit")
{
    StackUpdate update;
    update.event = kind;
    update.stack = "S1";
    update.time = time;
    update.command = command;
    return update;
}

// The alarm tracker's finding, as the monitor hands it round.
inline StackUpdate alarmUpdate(StackUpdate::Event kind, const Alarm& alarm, const QDateTime& time)
{
    StackUpdate update = linkEvent(kind, time, QString());
    update.alarm = alarm;
    return update;
}

inline const QString CellHeader =
    "Battery  Volt     Curr     Tempr    Base State   Volt. State  Curr. State  Temp. State  Coulomb";

// A "bat N" row: the cell, its millivolts and volt state.
inline QString cellRow(int cell, int millivolts = 3379, const QString& voltState = "Normal")
{
    // cellRow(4, 3650, "High") gives cell 4 at 3650 with Charge, High, Normal, Normal; the
    // current, temperature and charge stay the same for every cell.
    return QString(
               "%1        %2     4076     14000    Charge       %3       Normal       Normal        89%      "
               "42586 mAH")
        .arg(cell)
        .arg(millivolts)
        .arg(voltState);
}

inline StackUpdate cellTable(int module, const QStringList& rows, const QDateTime& time)
{
    // The rows number only cells, so the module is told by the command alone: cellTable(3, ...)
    // answers "bat 3".
    return reply(QString("bat %1").arg(module), QStringList{CellHeader} + rows, time);
}

} // namespace StackUpdates
