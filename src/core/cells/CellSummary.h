#pragma once

#include "core/records/CellReading.h"

#include <QList>

#include <optional>

class LastCellSweep;

// One cell named by its module and number, with its voltage.
struct CellPlace
{
    int module = CellReading::WholeString;
    int cell = 0;
    int voltageMv = 0;
    bool operator==(const CellPlace&) const = default;
};

// What the cells of one module say at a glance.
struct ModuleCellSummary
{
    int module = CellReading::WholeString;
    int cells = 0;
    int lowestMv = 0;
    int highestMv = 0;
    int spreadMv = 0; // highest - lowest
    double meanMv = 0;
    // The cell of the lowest voltage; the first listed when several share it.
    int weakestCell = 0;
    // Temperatures of the cells that have one; empty when none has.
    std::optional<int> lowestMilliC;
    std::optional<int> highestMilliC;
    std::optional<int> temperatureSpreadMilliC;
    std::optional<double> meanMilliC;
};

struct StackCellSummary
{
    QList<ModuleCellSummary> modules; // in ascending module order
    std::optional<CellPlace> lowest;
    std::optional<CellPlace> highest;
};

// Lowest, highest, spread and mean of cell voltage and temperature, per
// module and over the stack.
class CellSummary
{
public:
    // nullopt when `cells` is empty.
    static std::optional<ModuleCellSummary> ofModule(int module, const QList<CellReading>& cells);
    static StackCellSummary ofSweep(const LastCellSweep& sweep);
};
