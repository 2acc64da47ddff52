#pragma once

#include "DatabaseSession.h"
#include "HistorySql.h"
#include "ReadingHistory.h"
#include "core/records/CellReading.h"

#include <QDateTime>

#include <optional>

// The cells over time, from VAVAVURIR_CELLS: a module's cell spread (highest
// less lowest cell voltage of one reading) and one cell's voltage, reduced by
// the database to one point per column of the window. Both walk the index on
// (stack, module, cell, time) alone. SQLite and PostgreSQL.
class CellHistory
{
public:
    static inline const QString SpreadSeries = QStringLiteral("spread");
    static inline const QString LowestSeries = QStringLiteral("lowest");
    static inline const QString HighestSeries = QStringLiteral("highest");

    explicit CellHistory(DatabaseSession& session);

    // Whose cells: one stack's, along the index that begins with the stack,
    // or (none) every stack's.
    void setStack(const std::optional<QString>& stack) { m_stack = stack; }
    const std::optional<QString>& stack() const { return m_stack; }

    // The modules the table holds, and the cells of one, in ascending order.
    QList<int> modules();
    QList<int> cells(int module);
    // The cells of the module's latest table and when it was read; none
    // while the table holds none of the module.
    QList<CellReading> latestCells(int module, QDateTime* readAt);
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
    // SQL with the table's names, and the stack's condition in place of
    // {onStack} ("STACK = ? AND ") and {whereStack} (" WHERE STACK = ?").
    QString withNames(const QString& sql) const;
    // The stack's value for each of its conditions, then `values`.
    QVariantList onStack(const QVariantList& values, int conditions = 1) const;

    DatabaseSession& m_session;
    std::optional<QString> m_stack;
    HistorySql::Dialect m_dialect = HistorySql::Dialect::SQLite;
};
