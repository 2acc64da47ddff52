/*
 * Answers what a history chart asks of the health table: whether it has rows, which modules they
 * are of, and one figure's points over a window of time. The SQL is written with names in braces
 * that withNames() fills in, while onStack() supplies the bound values to match; both go by
 * whether a stack is set. Each public question calls ready() first, which checks the logon and
 * sets the dialect query() takes its SQL from. Rows are grouped in the database, so at most one
 * point per column comes back.
 */
#include "HealthHistory.h"

#include "ReadingSchema.h"
#include "ReadingWriter.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
using Listing = HealthRecord::Listing;

// Only the health figure has rows of the system listing; cycles asked for SystemModule are still
// sought among the module rows.
Listing listingOf(HealthHistory::Figure figure, int module)
{
    return figure == HealthHistory::Figure::Health && module == HealthHistory::SystemModule
               ? Listing::System
               : Listing::ModuleStats;
}

// What the errors say it could not read.
const QString What = QStringLiteral("the health listings");
} // namespace

HealthHistory::HealthHistory(DatabaseSession& session) : m_session(session) {}

QString HealthHistory::withNames(const QString& sql) const
{
    // QString::replace changes the string it is called on, so this works on a copy.
    return QString(sql)
        .replace(QLatin1String("{table}"), HealthSchema::Table)
        .replace(QLatin1String("{listing}"), HealthSchema::sqlName(HealthColumn::Listing))
        .replace(QLatin1String("{module}"), HealthSchema::sqlName(HealthColumn::Module))
        .replace(QLatin1String("{created}"), HealthSchema::sqlName(HealthColumn::Created))
        .replace(QLatin1String("{onStack}"),
                 m_stack ? HealthSchema::sqlName(HealthColumn::Stack) + QStringLiteral(" = ? AND ")
                         : QString());
}

QVariantList HealthHistory::onStack(const QVariantList& values) const
{
    // The stack's value comes first because {onStack} stands before the other conditions in each
    // WHERE built here; moving it in the SQL would bind the values to the wrong places.
    return m_stack ? QVariantList{ReadingSchema::stackValue(*m_stack)} + values : values;
}

bool HealthHistory::ready()
{
    if (!m_session.connected())
        throw DatabaseError(QStringLiteral("Not logged on"));
    // Throws for a driver that is neither SQLite nor PostgreSQL, before the table is looked for.
    m_dialect = HistorySql::dialectOf(m_session.driverName());
    // Compared without regard to case, as PostgreSQL folds unquoted names to lower case.
    return m_session.database().tables().contains(HealthSchema::Table, Qt::CaseInsensitive);
}

bool HealthHistory::hasRows()
{
    if (!ready())
        return false;
    QSqlQuery query(m_session.database());
    // The closing 1 = 1 keeps the WHERE valid both with the stack's condition, which ends in AND,
    // and without it.
    HistorySql::run(query, withNames("SELECT 1 FROM {table} WHERE {onStack}1 = 1 LIMIT 1"), onStack({}),
                    What);
    return query.next();
}

QList<int> HealthHistory::distinctModules(Listing listing)
{
    // One index seek per module (a loose index scan).
    QSqlQuery query(m_session.database());
    const QString listingName = HealthSchema::listingName(listing);
    // The first SELECT finds the lowest module, each further step the lowest above the last one.
    // With modules 1, 2 and 5 stored, v runs 1, 2, 5, NULL: MIN over no rows is NULL, and the
    // recursion ends there. The condition stands in the text twice, so its values are bound twice.
    HistorySql::run(
        query,
        withNames("WITH RECURSIVE m(v) AS (SELECT MIN({module}) FROM {table} WHERE {onStack}{listing} = ? "
                  "UNION ALL SELECT (SELECT MIN({module}) FROM {table} WHERE {onStack}{listing} = ? AND "
                  "{module} > m.v) FROM m WHERE m.v IS NOT NULL) SELECT v FROM m"),
        onStack({listingName}) + onStack({listingName}), What);
    QList<int> result;
    // The list ends with the NULL that stopped the recursion, and holds nothing else when no row
    // matches.
    while (query.next()) {
        if (!query.value(0).isNull())
            result.append(query.value(0).toInt());
    }
    return result;
}

QList<int> HealthHistory::modules(Figure figure)
{
    if (!ready())
        return {};
    QList<int> result;
    if (figure == Figure::Health && !distinctModules(Listing::System).isEmpty())
        result.append(SystemModule);
    return result + distinctModules(Listing::ModuleStats);
}

HistoryResult HealthHistory::query(Figure figure, int module, HistoryRange range, const QDateTime& now,
                                   int columns)
{
    HistoryResult result;
    // The span of All is not known before the table is read, so the last day stands in; it stays
    // the window when the table is missing or no row matches.
    result.window =
        HistoryWindow::ending(now, range == HistoryRange::All ? HistoryRange::LastDay : range, columns);
    if (!ready())
        return result;
    const HistorySql& d = HistorySql::of(m_dialect);
    const QVariantList key = onStack({HealthSchema::listingName(listingOf(figure, module)), module});
    const QString where = QStringLiteral("WHERE {onStack}{listing} = ? AND {module} = ?");
    if (range == HistoryRange::All) {
        QSqlQuery edges(m_session.database());
        HistorySql::run(edges,
                        withNames("SELECT %1, %2 FROM {table} " + where)
                            .arg(HistorySql::sql(d.msOf, withNames("MIN({created})")),
                                 HistorySql::sql(d.msOf, withNames("MAX({created})"))),
                        key, What);
        // MIN and MAX without GROUP BY return one row even when nothing matches, so an empty
        // selection shows as a NULL edge.
        if (!edges.next() || edges.value(0).isNull())
            return result;
        result.window =
            HistoryWindow::between(edges.value(0).toLongLong(), edges.value(1).toLongLong(), columns);
    }
    const HistoryWindow& w = result.window;
    // Both aggregates pass over NULL, so a single row with the figure is enough to give its column
    // a point.
    const QString value =
        figure == Figure::Cycles
            ? QStringLiteral("MAX(%1)").arg(HealthSchema::sqlName(HealthColumn::Cycles))
            : QStringLiteral("MIN(%1)").arg(HealthSchema::sqlName(HealthColumn::HealthPercent));
    const QString driver = m_session.driverName();
    QSqlQuery query(m_session.database());
    // Both bound numbers are cast to BIGINT to make the division a whole-number one: with columns
    // of 60000 ms, a row 150000 ms after the window's start falls in column 2. The values follow
    // the order of the question marks: the two in the SELECT list, then the key, then the time
    // limits.
    HistorySql::run(
        query,
        withNames(
            "SELECT CAST((%1 - CAST(? AS BIGINT)) / CAST(? AS BIGINT) AS INTEGER) AS col, %2 FROM {table} " +
            where + " AND {created} >= ? AND {created} <= ? GROUP BY col ORDER BY col")
            .arg(HistorySql::sql(d.msOf, withNames("{created}")), value),
        QVariantList{w.fromMs, w.columnMs()} + key +
            QVariantList{ReadingWriter::boundTime(driver, HistoryWindow::fromWallMs(w.fromMs)),
                         ReadingWriter::boundTime(driver, HistoryWindow::fromWallMs(w.toMs))},
        What);
    UnitHistory series{figure == Figure::Cycles ? CyclesSeries : HealthSeries, {}};
    ColumnTimes times(w);
    while (query.next()) {
        // A column whose rows lack the figure has none to draw.
        if (!query.value(1).isNull())
            series.points.append(QPointF(times.at(query.value(0).toInt()), query.value(1).toDouble()));
    }
    // next() also returns false when fetching fails, so the error is checked before the points are
    // taken as complete.
    if (query.lastError().isValid())
        throw HistorySql::error(What, query.lastError());
    if (!series.points.isEmpty())
        result.units.append(series);
    return result;
}
