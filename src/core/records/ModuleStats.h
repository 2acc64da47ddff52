#pragma once

#include "ModuleReading.h"

#include <QList>

#include <optional>

// One module's history counters ("stat N"): charge and discharge counts,
// protection counters, its cycles and health.
struct ModuleStats
{
    int module = 0;
    // Every counter as the console named it, in its order.
    QList<ColumnValue> values;
    std::optional<int> cycles;          // "CYCLE Times"
    std::optional<double> healthPercent; // "SOH"

    QString value(const QString& name) const;
};
