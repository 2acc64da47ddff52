#pragma once

#include "StatParser.h"
#include "UnitTableParser.h"
#include "core/records/CellHealthTable.h"
#include "core/records/CellTable.h"
#include "core/records/ModuleStats.h"
#include "core/records/SystemHealth.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

// A module table ("unit", or "pwr" of low-voltage stacks): every module's
// reading with its time and stack.
struct ModuleTableReading
{
    TableKind kind = TableKind::Unit;
    QList<ModuleReading> modules;
};

// The device page ("info"), its lines as the console wrote them.
struct DeviceInfo
{
    QStringList lines;
};

// The console answered that it does not know the command.
struct CommandUnknown
{
};

// A reply that is only shown: any other command, or one whose reply holds
// nothing to read ("pwr" without a power table).
struct NotRead
{
};

using ReplyContent = std::variant<NotRead, CommandUnknown, ModuleTableReading, CellTable, StatValues, DeviceInfo,
                                  ModuleStats, CellHealthTable, SystemHealth>;

// What one complete reply said, read once.
struct ReplyReading
{
    QString command;
    QString stack;
    QDateTime readAt;
    ReplyContent content;
    // The command need not be asked again in this run.
    bool answered = false;
    // What could not be used, one sentence each, in the order met.
    QStringList warnings;

    template <typename T>
    const T* get() const
    {
        return std::get_if<T>(&content);
    }
};
