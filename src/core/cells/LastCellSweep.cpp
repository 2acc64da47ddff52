/*
 * Holds the latest cell readings per module and a running count of them, which must match the
 * lists at each change because the room under MaxCells is worked out from it. Monitor updates are
 * filtered by stack and then stored like tables passed in directly.
 */
#include "LastCellSweep.h"

#include "core/updates/StackUpdate.h"

#include "core/records/CellTable.h"

#include <algorithm>

LastCellSweep::LastCellSweep(QObject* parent) : QObject(parent) {}

void LastCellSweep::take(const CellTable& table, const QDateTime& readAt)
{
    m_dropped = 0;
    if (table.readings.isEmpty())
        return;
    const int module = table.module;
    const bool wholeString = module == CellReading::WholeString;
    // A whole string and numbered modules never stand side by side, so a change from one to the
    // other empties the map.
    if (wholeString || m_modules.contains(CellReading::WholeString)) {
        m_modules.clear();
        m_cellCount = 0;
    } else if (const auto it = m_modules.constFind(module); it != m_modules.cend()) {
        // The replaced cells give back their room first: with 1990 held, 16 of them this module's,
        // 26 are free.
        m_cellCount -= int(it->cells.size());
        m_modules.erase(it);
    }
    const int room = MaxCells - m_cellCount;
    const int kept = std::min(room, int(table.readings.size()));
    m_dropped = int(table.readings.size()) - kept;
    if (kept <= 0)
        return;
    ModuleCells& cells = m_modules[module];
    cells.readAt = readAt;
    cells.cells = table.readings.mid(0, kept);
    for (CellReading& reading : cells.cells)
        reading.module = module; // the table's module rules
    m_cellCount += kept;
    emit changed(module);
}

void LastCellSweep::clear()
{
    if (m_modules.isEmpty())
        return;
    m_modules.clear();
    m_cellCount = 0;
    m_dropped = 0;
    emit cleared();
}

QList<CellReading> LastCellSweep::allCells() const
{
    QList<CellReading> all;
    all.reserve(m_cellCount);
    for (const ModuleCells& module : m_modules)
        all.append(module.cells);
    return all;
}

void LastCellSweep::take(const StackUpdate& update)
{
    const auto* table = update.content<CellTable>();
    if (table && (!m_stack || table->stack == *m_stack))
        take(*table, update.reading.readAt);
}

void LastCellSweep::follow(const std::optional<QString>& stack)
{
    m_stack = stack;
    // Cells of the stack followed before must not mix with the new one's.
    clear();
}
