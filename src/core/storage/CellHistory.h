#pragma once

#include "DatabaseSession.h"
#include "HistorySql.h"
#include "ReadingHistory.h"

// The cells over time, from VAVAVURIR_CELLS: a module's cell spread (highest
// less lowest cell voltage of one reading) and one cell's voltage, reduced by
// the database to one point per column of the window. Both walk the index on
// (module, cell, time) alone. SQLite and PostgreSQL.
class CellHistory
{
public:
    static inline const QString SpreadSeries = QStringLiteral("spread");
    static inline const QString LowestSeries = QStringLiteral("lowest");
    static inline const QString HighestSeries = QStringLiteral("highest");

    explicit CellHistory(DatabaseSession& session);

    // The modules the table holds, and the cells of one, in ascending order.
    QList<int> modules();
    QList<int> cells(int module);
    // Per column the largest spread, in mV: the series SpreadSeries.
    HistoryResult spread(int module, HistoryRange range, const QDateTime& now, int columns);
    // Per column the cell's lowest and highest voltage, in V: the series
    // LowestSeries and HighestSeries.
    HistoryResult voltage(int module, int cell, HistoryRange range, const QDateTime& now, int columns);
    // The same over a window of any span.
    HistoryResult spread(int module, const HistoryWindow& window);
    HistoryResult voltage(int module, int cell, const HistoryWindow& window);

private:
    // Empty when the table is not there (nothing was stored yet).
    bool ready();
    HistoryWindow windowOf(int module, const QList<int>& cells, HistoryRange range, const QDateTime& now,
                           int columns);
    QList<int> distinct(const QString& sql, const QVariantList& values);

    DatabaseSession& m_session;
    HistorySql::Dialect m_dialect = HistorySql::Dialect::SQLite;
};
