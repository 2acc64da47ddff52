#pragma once

#include <QString>

#include <optional>

class AlarmLog;
class CellHistory;
class DatabaseReadingStore;
class LastCellSweep;

// The Cells and Alarms pages show the connected stack as it comes; another
// stack chosen in the Stack box, or the connected one again after it, as the
// database keeps it: its latest cell tables and its alarms.
class ShownStackPages
{
public:
    ShownStackPages(LastCellSweep& cells, AlarmLog& alarms, CellHistory& history, DatabaseReadingStore& store);

    // Throws AppError when the database cannot be read.
    void show(const QString& shown, const QString& connected);

private:
    LastCellSweep& m_cells;
    AlarmLog& m_alarms;
    CellHistory& m_history;
    DatabaseReadingStore& m_store;
    // The stack the pages follow; none: the connected one, live.
    std::optional<QString> m_follow;
};
