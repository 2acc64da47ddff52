/*
 * Holds the SQL pieces that differ between SQLite and PostgreSQL, picks a set by the driver's
 * name, and runs history queries with one form of error text. In a piece, %1 stands for the
 * expression it is applied to, while a question mark is bound when the query runs.
 */
#include "HistorySql.h"

#include "DatabaseSession.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// Filled by position, so both sets must keep the same order. Julian day 2440587.5 is the start of
// 1970, so 2440588.0 gives 43200000 ms. The number test lets through digits with at most one point
// or comma: "12,5" passes and is cast to 12.5, "-3" and "1.2.3" do not pass.
const HistorySql Sqlite = {
    "strftime('%Y-%m-%dT%H:%M:%f', (%1) / 1000.0, 'unixepoch')",
    "CAST(ROUND((julianday(%1) - 2440587.5) * 86400000.0) AS INTEGER)",
    "TRIM(%1) GLOB '[0-9]*' AND TRIM(%1) NOT GLOB '*[^0-9.,]*' AND TRIM(%1) NOT GLOB '*[.,]*[.,]*'",
    "CAST(REPLACE(TRIM(%1), ',', '.') AS REAL)",
    "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?",
};

// The index name is lowered because PostgreSQL stores unquoted names in lower case.
const HistorySql Postgres = {
    "TIMESTAMP '1970-01-01 00:00:00' + (%1) * INTERVAL '1 millisecond'",
    "CAST(ROUND(date_part('epoch', %1) * 1000) AS BIGINT)",
    "TRIM(%1) ~ '^[0-9]+([.,][0-9]*)?$'",
    "CAST(REPLACE(TRIM(%1), ',', '.') AS DOUBLE PRECISION)",
    "SELECT 1 FROM pg_indexes WHERE indexname = LOWER(?)",
};
} // namespace

const HistorySql& HistorySql::of(Dialect dialect)
{
    return dialect == Dialect::SQLite ? Sqlite : Postgres;
}

HistorySql::Dialect HistorySql::dialectOf(const QString& driverName)
{
    if (driverName == QLatin1String("QSQLITE"))
        return Dialect::SQLite;
    if (driverName == QLatin1String("QPSQL"))
        return Dialect::PostgreSQL;
    throw DatabaseError(QStringLiteral("The history chart needs an SQLite or PostgreSQL database"));
}

DatabaseError HistorySql::error(const QString& what, const QSqlError& error)
{
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("unknown database error");
    return DatabaseError(QStringLiteral("Cannot read the history of %1: %2").arg(what, text));
}

void HistorySql::run(QSqlQuery& query, const QString& sql, const QVariantList& values, const QString& what)
{
    // Must be set before the query is executed; the caller can then step through the rows only
    // once, with next().
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw error(what, query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw error(what, query.lastError());
}
