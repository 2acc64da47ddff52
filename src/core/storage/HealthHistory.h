#pragma once

#include "DatabaseSession.h"
#include "HealthSchema.h"
#include "HistorySql.h"
#include "ReadingHistory.h"

#include <optional>

// A module's cycles and health over time, from VAVAVURIR_HEALTH, and the
// system's health: per column of the window the highest cycle count or the
// lowest health read in it. Walks the index on (stack, listing, module,
// time) alone. SQLite and PostgreSQL.
class HealthHistory
{
public:
    enum class Figure { Cycles, Health };
    // The module number of the system's rows ("pwrsys").
    static constexpr int SystemModule = 0;
    static inline const QString CyclesSeries = QStringLiteral("cycles");
    static inline const QString HealthSeries = QStringLiteral("health");

    explicit HealthHistory(DatabaseSession& session);

    // Whose rows: one stack's, or (none) every stack's.
    void setStack(const std::optional<QString>& stack) { m_stack = stack; }

    // Whether the table holds any row of the stack.
    bool hasRows();
    // The modules with the figure, in ascending order; for the health the
    // system's rows come first as SystemModule.
    QList<int> modules(Figure figure);
    HistoryResult query(Figure figure, int module, HistoryRange range, const QDateTime& now, int columns);

private:
    // False when the table is not there (nothing was stored yet).
    bool ready();
    QList<int> distinctModules(HealthRecord::Listing listing);
    // SQL with the table's names in place of {table}, {listing}, {module},
    // {created}, and the stack's condition in place of {onStack} ("STACK = ? AND ").
    QString withNames(const QString& sql) const;
    // The stack's value when there is one, then `values`.
    QVariantList onStack(const QVariantList& values) const;

    DatabaseSession& m_session;
    std::optional<QString> m_stack;
    HistorySql::Dialect m_dialect = HistorySql::Dialect::SQLite;
};
