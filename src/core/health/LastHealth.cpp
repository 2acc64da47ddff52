/*
 * Keeps the newest system health and, per module, the newest statistics and cell table, each with
 * the time of its own update.
 */
#include "LastHealth.h"

#include "core/updates/StackUpdate.h"

LastHealth::LastHealth(QObject* parent) : QObject(parent) {}

void LastHealth::take(const StackUpdate& update)
{
    if (const auto* system = update.content<SystemHealth>()) {
        m_system = *system;
        m_systemReadAt = update.time;
    } else if (const auto* stats = update.content<ModuleStats>()) {
        // Replaces the statistics half alone; cells read earlier keep their own time.
        Module& module = m_modules[stats->module];
        module.stats = *stats;
        module.statsReadAt = update.time;
    } else if (const auto* cells = update.content<CellHealthTable>()) {
        Module& module = m_modules[cells->module];
        module.cells = *cells;
        module.cellsReadAt = update.time;
    } else {
        // Other content changes nothing here, so changed() stays silent.
        return;
    }
    emit changed();
}
