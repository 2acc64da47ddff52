#pragma once

#include "core/records/CellHealthTable.h"
#include "core/records/ModuleStats.h"
#include "core/records/SystemHealth.h"

#include <QStringList>

// The health listings of the consoles that know them: "stat N" (one
// module's counters), "soh N" (each cell's health count and status) and
// "pwrsys" (the system's charge and health). What a line does not give stays
// empty; nothing is guessed.
class HealthParser
{
public:
    static ModuleStats moduleStats(const QStringList& lines, int module);
    static CellHealthTable cellHealth(const QStringList& lines, int module);
    static SystemHealth systemHealth(const QStringList& lines);
};
