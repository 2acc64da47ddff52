#pragma once

#include "DatabaseSession.h"
#include "HistorySql.h"
#include "ReadingHistory.h"

// The history of the readings table, reduced by the database itself: per unit
// and column the last reading whose charge is a number. Each point is one
// index seek on (unit, time), so a chart costs units x columns seeks
// whatever the table holds, and never fetches more points than it has pixels.
// SQLite (times kept as ISO text) and PostgreSQL (TIMESTAMP).
class DatabaseHistory : public ReadingHistory
{
public:
    static inline const QString IndexName = QStringLiteral("VAVAVURIR_UNIT_CREATED_IX");

    explicit DatabaseHistory(DatabaseSession& session);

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

    DatabaseSession& m_session;
};
