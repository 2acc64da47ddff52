#include "DatabaseHistory.h"

#include "HistorySql.h"
#include "ReadingSchema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
const QLatin1String OnStack("{onStack}");

// The units of the stack, one index seek each (a loose index scan).
const char* const UnitsCte = "units(unit) AS (SELECT MIN({unit}) FROM {table} WHERE {onStack}1 = 1 UNION ALL "
                             "SELECT (SELECT MIN({unit}) FROM {table} WHERE {onStack}{unit} > units.unit) "
                             "FROM units WHERE units.unit IS NOT NULL)";

DatabaseError historyError(const QSqlError& error)
{
    return HistorySql::error(QStringLiteral("the readings"), error);
}

QString sql(const char* pattern, const QString& argument)
{
    return HistorySql::sql(pattern, argument);
}
} // namespace

DatabaseHistory::DatabaseHistory(DatabaseSession& session) : m_session(session) {}

QString DatabaseHistory::withNames(const char* sql) const
{
    return QString::fromLatin1(sql)
        .replace(QLatin1String("{table}"), ReadingSchema::Table)
        .replace(QLatin1String("{stack}"), ReadingSchema::StackColumn)
        .replace(QLatin1String("{unit}"), ReadingSchema::sqlName(ReadingColumn::Unit))
        .replace(QLatin1String("{created}"), ReadingSchema::sqlName(ReadingColumn::Created))
        .replace(QLatin1String("{coulomb}"), ReadingSchema::sqlName(ReadingColumn::Coulomb));
}

QVariantList DatabaseHistory::values(const QString& sql, const QVariantList& given) const
{
    QVariantList result = given;
    if (m_stack) {
        for (qsizetype n = sql.count(OnStack); n > 0; --n)
            result << ReadingSchema::stackValue(*m_stack);
    }
    return result;
}

namespace {
QString conditions(QString sql, bool onStack)
{
    return sql.replace(OnStack,
                       onStack ? ReadingSchema::StackColumn + QStringLiteral(" = ? AND ") : QString());
}
} // namespace

DatabaseHistory::Dialect DatabaseHistory::dialect() const
{
    return HistorySql::dialectOf(m_session.driverName());
}

bool DatabaseHistory::tableExists() const
{
    return m_session.database().tables().contains(ReadingSchema::Table, Qt::CaseInsensitive);
}

void DatabaseHistory::ensureIndex(Dialect kind) const
{
    QSqlQuery query(m_session.database());
    query.prepare(QLatin1String(HistorySql::of(kind).indexLookup));
    query.addBindValue(IndexName);
    if (!query.exec())
        throw historyError(query.lastError());
    if (query.next())
        return;
    // A table made by an earlier version of the scripts in sql/. Made once,
    // it may take longer than the session's limit for a statement.
    const QString indexed = withNames("{table} ({stack}, {unit}, {created})");
    const bool server = kind == Dialect::PostgreSQL;
    if (server)
        QSqlQuery(m_session.database()).exec(QStringLiteral("SET statement_timeout = 0"));
    const bool made = query.exec(QStringLiteral("CREATE INDEX %1 ON %2").arg(IndexName, indexed));
    if (server)
        QSqlQuery(m_session.database()).exec(QStringLiteral("RESET statement_timeout"));
    if (!made)
        throw DatabaseError(
            QStringLiteral("The history needs the index %1 on %2, which could not be made: %3")
                .arg(IndexName, indexed, query.lastError().text().trimmed()));
}

HistoryResult DatabaseHistory::query(HistoryRange range, const QDateTime& now, int columns)
{
    if (!m_session.connected())
        throw DatabaseError(QStringLiteral("Not logged on"));
    const Dialect kind = dialect();
    HistoryResult result;
    result.window =
        HistoryWindow::ending(now, range == HistoryRange::All ? HistoryRange::LastDay : range, columns);
    if (!tableExists())
        return result;
    ensureIndex(kind);
    if (kind == Dialect::SQLite) {
        // The seeks touch pages all over a large file; mapped, they cost no
        // read calls and need no room in SQLite's own small cache.
        QSqlQuery(m_session.database()).exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
    }
    if (range == HistoryRange::All) {
        qint64 first = 0;
        qint64 last = 0;
        if (!firstAndLast(kind, &first, &last))
            return result;
        result.window = HistoryWindow::between(first, last, columns);
    }
    result.units = reduce(kind, result.window);
    sortByUnit(result.units);
    return result;
}

bool DatabaseHistory::firstAndLast(Dialect kind, qint64* first, qint64* last) const
{
    // Per unit, so that both come from the same index as the points.
    const HistorySql& d = HistorySql::of(kind);
    QSqlQuery query(m_session.database());
    query.setForwardOnly(true);
    const QString text =
        withNames("WITH RECURSIVE %1 SELECT %2, %3 FROM (SELECT "
                  "(SELECT MIN({created}) FROM {table} WHERE {onStack}{unit} = units.unit) AS F, "
                  "(SELECT MAX({created}) FROM {table} WHERE {onStack}{unit} = units.unit) AS L "
                  "FROM units WHERE units.unit IS NOT NULL) S")
            .arg(withNames(UnitsCte), sql(d.msOf, QStringLiteral("MIN(F)")),
                 sql(d.msOf, QStringLiteral("MAX(L)")));
    query.prepare(conditions(text, m_stack.has_value()));
    for (const QVariant& value : values(text))
        query.addBindValue(value);
    if (!query.exec())
        throw historyError(query.lastError());
    if (!query.next() || query.value(0).isNull() || query.value(1).isNull())
        return false;
    *first = query.value(0).toLongLong();
    *last = query.value(1).toLongLong();
    return true;
}

QList<UnitHistory> DatabaseHistory::reduce(Dialect kind, const HistoryWindow& window) const
{
    const HistorySql& d = HistorySql::of(kind);
    // Columns and their edges are made by the database, so the statement has
    // three bound values whatever the width. Empty columns come back as NULL:
    // filtering them there would make the databases seek twice per point.
    const QString charge = withNames("R.{coulomb}");
    const QString text =
        withNames(
            "WITH RECURSIVE p(f, w, n) AS (SELECT CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS INTEGER)), "
            "%1, "
            "cols(i) AS (SELECT 0 UNION ALL SELECT cols.i + 1 FROM cols, p WHERE cols.i + 1 < p.n), "
            "edges(i, lo, hi) AS (SELECT cols.i, %2, %3 FROM cols, p) "
            "SELECT units.unit, edges.i, "
            "(SELECT %4 FROM {table} R WHERE {onStack}R.{unit} = units.unit AND R.{created} >= edges.lo "
            "AND R.{created} < edges.hi AND %5 ORDER BY R.{created} DESC LIMIT 1) "
            "FROM units, edges WHERE units.unit IS NOT NULL ORDER BY units.unit, edges.i")
            .arg(withNames(UnitsCte), sql(d.timeOf, QStringLiteral("p.f + cols.i * p.w")),
                 sql(d.timeOf, QStringLiteral("p.f + (cols.i + 1) * p.w")), sql(d.number, charge),
                 sql(d.isNumber, charge));
    QSqlDatabase db = m_session.database();
    // PostgreSQL's estimate of the many small seeks is high enough for it to
    // compile the plan, which takes longer than running it.
    bool local = kind == Dialect::PostgreSQL && db.transaction();
    if (local && !QSqlQuery(db).exec(QStringLiteral("SET LOCAL jit = off"))) {
        db.rollback(); // a server without the setting
        local = false;
    }
    struct EndTransaction
    {
        QSqlDatabase& db;
        bool active;
        ~EndTransaction()
        {
            if (active)
                db.rollback(); // nothing was written
        }
    } end{db, local};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(conditions(text, m_stack.has_value()));
    for (const QVariant& value : values(text, {window.fromMs, window.columnMs(), window.columns}))
        query.addBindValue(value);
    if (!query.exec())
        throw historyError(query.lastError());
    QList<UnitHistory> units;
    ColumnTimes times(window);
    while (query.next()) {
        if (query.value(2).isNull())
            continue;
        const QString unit = query.value(0).toString();
        if (units.isEmpty() || units.last().unit != unit)
            units.append({unit, {}});
        units.last().points.append(QPointF(times.at(query.value(1).toInt()), query.value(2).toDouble()));
    }
    if (query.lastError().isValid())
        throw historyError(query.lastError());
    return units;
}
