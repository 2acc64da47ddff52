#pragma once

#include "ModuleReading.h"

#include <QList>

#include <optional>

// What "pwrsys" says of the whole system: its charge and health in percent,
// and every other line as the console named it.
struct SystemHealth
{
    // "System is idle", "System is charging": empty where the console says none.
    QString state;
    QList<ColumnValue> values;
    std::optional<double> chargePercent; // "System SOC"
    std::optional<double> healthPercent; // "System SOH"
};
