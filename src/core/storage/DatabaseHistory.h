#pragma once

#include "DatabaseSession.h"
#include "HistorySql.h"
#include "ReadingHistory.h"

#include <QVariantList>

#include <optional>

// The history of the readings table, reduced by the database itself: per unit
// and column the last reading whose charge is a number. Each point is one
// index seek on (stack, unit, time), so a chart costs units x columns seeks
// whatever the table holds, and never fetches more points than it has pixels.
// SQLite (times kept as ISO text) and PostgreSQL (TIMESTAMP).
class DatabaseHistory : public ReadingHistory
{
public:
    static inline const QString IndexName = QStringLiteral("VAVAVURIR_STACK_UNIT_CREATED_IX");

    explicit DatabaseHistory(DatabaseSession& session);

    // Whose readings: one stack's, along the indexes that begin with the
    // stack, or (none) every stack's.
    void setStack(const std::optional<QString>& stack) { m_stack = stack; }
    const std::optional<QString>& stack() const { return m_stack; }

    HistoryResult query(HistoryRange range, const QDateTime& now, int columns) override;

private:
    using Dialect = HistorySql::Dialect;
    Dialect dialect() const;
    bool tableExists() const;
    // Without the index every point would read the whole table.
    void ensureIndex(Dialect dialect) const;
    // First and last reading of any unit as wall-clock milliseconds; false on an empty table.
    bool firstAndLast(Dialect dialect, qint64* first, qint64* last) const;
    QList<UnitHistory> reduce(Dialect dialect, const HistoryWindow& window) const;

    // SQL with the names of the readings table in place of {table}, {stack},
    // {unit}, {created} and {coulomb}, and the stack's condition in place of each {onStack}.
    QString withNames(const char* sql) const;
    // `given`, then the stack once for each {onStack} of `sql`, which come after them.
    QVariantList values(const QString& sql, const QVariantList& given = {}) const;

    DatabaseSession& m_session;
    std::optional<QString> m_stack;
};
