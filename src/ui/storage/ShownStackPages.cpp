/*
 * Switches the cell and alarm pages between live data and a stack's stored data, remembering the
 * followed stack so that repeated calls don't read the database again.
 */
#include "ShownStackPages.h"

#include "core/cells/LastCellSweep.h"
#include "core/records/CellTable.h"
#include "core/storage/CellHistory.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/StoredAlarms.h"
#include "ui/alarms/AlarmLog.h"

ShownStackPages::ShownStackPages(LastCellSweep& cells, AlarmLog& alarms, CellHistory& history,
                                 DatabaseReadingStore& store)
    : m_cells(cells), m_alarms(alarms), m_history(history), m_store(store)
{
}

void ShownStackPages::show(const QString& shown, const QString& connected)
{
    const bool another = shown != connected && m_store.isOpen();
    // With B followed and A connected, showing A passes this test: m_follow is cleared and A's
    // stored data is loaded.
    if (!another && !m_follow)
        return;
    if (another && m_follow == shown)
        return;
    m_follow = another ? std::optional<QString>(shown) : std::nullopt;
    m_cells.follow(m_follow);
    // The new stack is followed with an empty list first; its stored alarms come after the cell
    // tables.
    m_alarms.follow(m_follow, {});
    if (!m_store.isOpen())
        return;
    for (const int module : m_history.modules()) {
        QDateTime readAt;
        CellTable table;
        table.module = module;
        table.stack = shown;
        table.readings = m_history.latestCells(module, &readAt);
        m_cells.take(table, readAt);
    }
    m_alarms.follow(m_follow, StoredAlarms::latest(m_store.session(), shown, AlarmLog::MaxEntries));
}
