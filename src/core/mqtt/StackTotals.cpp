/*
 * Sums the present modules of one table in a single pass, then turns the sums into stack figures
 * according to how the table kind says the modules are wired.
 */
#include "StackTotals.h"

#include "ModuleStateReader.h"
#include "core/records/ChargePercent.h"

#include <algorithm>

StackTotals StackTotals::of(TableKind kind, const QList<ModuleReading>& rows)
{
    StackTotals totals;
    double voltageSum = 0;
    double currentSum = 0;
    double powerSum = 0;
    double chargeSum = 0;
    int charges = 0;
    bool everyCurrent = true;
    for (const ModuleReading& row : rows) {
        // The voltage is dereferenced unchecked below, so this relies on present() passing only
        // rows that have one.
        if (!ModuleStateReader::present(row))
            continue;
        ++totals.modules;
        voltageSum += *row.voltage;
        if (row.current) {
            currentSum += *row.current;
            powerSum += *row.voltage * *row.current;
        } else {
            everyCurrent = false;
        }
        if (row.charge && ChargePercent::inRange(*row.charge)) {
            chargeSum += *row.charge;
            ++charges;
        }
        if (row.temperature) {
            totals.lowestTemperature =
                std::min(totals.lowestTemperature.value_or(*row.temperature), *row.temperature);
            totals.highestTemperature =
                std::max(totals.highestTemperature.value_or(*row.temperature), *row.temperature);
        }
    }
    // Returning here also keeps the means below from dividing by zero.
    if (totals.modules == 0)
        return totals;
    const bool string = kind == TableKind::Unit;
    // Two modules at 50 V and 10 A give 100 V and 10 A as a string, 50 V and 20 A otherwise, and
    // 1000 W both ways.
    totals.voltage = string ? voltageSum : voltageSum / totals.modules;
    if (everyCurrent) {
        totals.current = string ? currentSum / totals.modules : currentSum;
        totals.power = powerSum;
    }
    if (charges > 0)
        totals.charge = chargeSum / charges;
    return totals;
}
