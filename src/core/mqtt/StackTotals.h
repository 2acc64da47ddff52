#pragma once

#include "core/records/ModuleReading.h"
#include "core/replies/UnitTableParser.h"

#include <QList>

#include <optional>

// What the modules of one module table add up to, over the modules present.
// The modules of a "unit" table form a high-voltage string (in series): its
// voltage is their sum and its current the one current they share (their
// mean). Those of a "pwr" table stand side by side (in parallel): the stack's
// voltage is their mean and its current their sum. Power is the sum of each
// module's volts times amperes either way, positive while charging as the
// console signs current. A figure some module lacks is left empty.
struct StackTotals
{
    int modules = 0;
    std::optional<double> voltage;            // V
    std::optional<double> current;            // A
    std::optional<double> power;              // W
    std::optional<double> charge;             // %, the mean of the modules' AH %
    std::optional<double> lowestTemperature;  // °C
    std::optional<double> highestTemperature; // °C

    static StackTotals of(TableKind kind, const QList<ModuleReading>& rows);
};
