/*
 * Reduces cell readings to their extremes, spread and mean, first for one module and then over a
 * sweep. The stack's figures are built from the module summaries, so both levels treat ties alike:
 * the first one found stays.
 */
#include "CellSummary.h"

#include "LastCellSweep.h"

std::optional<ModuleCellSummary> CellSummary::ofModule(int module, const QList<CellReading>& cells)
{
    if (cells.isEmpty())
        return std::nullopt;
    ModuleCellSummary s;
    s.module = module;
    s.cells = int(cells.size());
    // Starting from the first cell avoids made-up start values, and the strict comparisons below
    // keep the earlier cell on a tie.
    s.lowestMv = s.highestMv = cells.first().voltageMv;
    s.weakestCell = cells.first().cell;
    qint64 voltageSum = 0;
    qint64 temperatureSum = 0;
    int withTemperature = 0;
    for (const CellReading& c : cells) {
        voltageSum += c.voltageMv;
        if (c.voltageMv < s.lowestMv) {
            s.lowestMv = c.voltageMv;
            s.weakestCell = c.cell;
        }
        if (c.voltageMv > s.highestMv)
            s.highestMv = c.voltageMv;
        if (const std::optional<int> t = c.temperatureMilliC) {
            if (!s.lowestMilliC || *t < *s.lowestMilliC)
                s.lowestMilliC = t;
            if (!s.highestMilliC || *t > *s.highestMilliC)
                s.highestMilliC = t;
            temperatureSum += *t;
            ++withTemperature;
        }
    }
    s.spreadMv = s.highestMv - s.lowestMv;
    // Cells of 3310, 3295 and 3320 mV give a spread of 25 and a mean of about 3308.3.
    s.meanMv = double(voltageSum) / double(cells.size());
    // At least one temperature was seen here, so both extremes are set and can be read, and the
    // division is not by zero.
    if (withTemperature > 0) {
        s.temperatureSpreadMilliC = *s.highestMilliC - *s.lowestMilliC;
        s.meanMilliC = double(temperatureSum) / withTemperature;
    }
    return s;
}

StackCellSummary CellSummary::ofSweep(const LastCellSweep& sweep)
{
    StackCellSummary stack;
    for (const int module : sweep.modules()) {
        const QList<CellReading> cells = sweep.cells(module);
        const std::optional<ModuleCellSummary> s = ofModule(module, cells);
        if (!s)
            continue;
        stack.modules.append(*s);
        if (!stack.lowest || s->lowestMv < stack.lowest->voltageMv)
            stack.lowest = CellPlace{module, s->weakestCell, s->lowestMv};
        if (!stack.highest || s->highestMv > stack.highest->voltageMv) {
            // The module summary names only its weakest cell, so the first cell with the highest
            // voltage is looked up here.
            for (const CellReading& c : cells) {
                if (c.voltageMv == s->highestMv) {
                    stack.highest = CellPlace{module, c.cell, c.voltageMv};
                    break;
                }
            }
        }
    }
    return stack;
}
