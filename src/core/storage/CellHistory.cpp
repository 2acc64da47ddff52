/*
 * Reads cell voltages back from the cell table as lists and as series for a chart. SQL is written
 * with placeholders in braces that withNames() fills in, while onStack() supplies the matching
 * stack values, so the two must agree on how often the stack condition occurs. ready() comes
 * before any other query, because it checks the logon and sets the dialect the later SQL depends
 * on. For a chart, a range becomes a window divided into columns, and the database reduces the
 * rows to one result per column.
 */
#include "CellHistory.h"

#include "CellSchema.h"
#include "ReadingSchema.h"
#include "ReadingWriter.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// SQL with the names of the cell table in place of {table}, {module}, {cell},
// {created} and {voltage}.
QString names(const QString& sql)
{
    // Markers such as %1 pass through untouched, so callers can fill them with arg() afterwards.
    return QString(sql)
        .replace(QLatin1String("{table}"), CellSchema::Table)
        .replace(QLatin1String("{module}"), CellSchema::sqlName(CellColumn::Module))
        .replace(QLatin1String("{cell}"), CellSchema::sqlName(CellColumn::Cell))
        .replace(QLatin1String("{created}"), CellSchema::sqlName(CellColumn::Created))
        .replace(QLatin1String("{voltage}"), CellSchema::sqlName(CellColumn::VoltageMv));
}

QString placeholders(qsizetype count)
{
    // A count of 3 gives "?, ?, ?", to be matched by three bound values.
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

// What the errors say it could not read.
const QString What = QStringLiteral("the cells");

void run(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    HistorySql::run(query, sql, values, What);
}

// The index that begins with one stack's module and cells.
const QString CellIndex = QStringLiteral("VAVAVURIR_CELLS_STACK_CELL_IX");

// What a module's cells over a time range are read from. For a time range
// SQLite prefers the index on (STACK, CREATED), which reads every module's
// cells of the range; the one that begins with the module's cells seeks only
// theirs, as long as the file has it.
QString rangeSource(DatabaseSession& session, HistorySql::Dialect dialect, bool oneStack)
{
    const QString table = CellSchema::Table;
    if (dialect != HistorySql::Dialect::SQLite || !oneStack)
        return table;
    QSqlQuery query(session.database());
    // SQLite refuses a statement whose INDEXED BY names an index that is missing or cannot be
    // used, so the index is looked up first and the plain table name serves otherwise.
    run(query, QLatin1String(HistorySql::of(dialect).indexLookup), {CellIndex});
    return query.next() ? table + QStringLiteral(" INDEXED BY ") + CellIndex : table;
}
} // namespace

CellHistory::CellHistory(DatabaseSession& session) : m_session(session) {}

// With a stack set, {onStack} becomes a condition ending in AND, so another condition must follow
// it, and {whereStack} becomes a whole WHERE clause. Each then holds one placeholder. Without a
// stack both vanish, and the statement covers all stacks.
QString CellHistory::withNames(const QString& sql) const
{
    const QString stack = CellSchema::sqlName(CellColumn::Stack);
    return names(sql)
        .replace(QLatin1String("{onStack}"), m_stack ? stack + QStringLiteral(" = ? AND ") : QString())
        .replace(QLatin1String("{whereStack}"),
                 m_stack ? QStringLiteral(" WHERE %1 = ?").arg(stack) : QString());
}

// Puts the stack's value `conditions` times in front of `values`, or not at all without a stack.
// This fits statements whose stack placeholders come before the others; where they alternate with
// other values, as in cells(), the lists are built one by one and joined.
QVariantList CellHistory::onStack(const QVariantList& values, int conditions) const
{
    QVariantList result;
    for (int i = 0; m_stack && i < conditions; ++i)
        result << ReadingSchema::stackValue(*m_stack);
    return result + values;
}

// Throws when not logged on; false means that the cell table does not exist, which callers answer
// with an empty result.
bool CellHistory::ready()
{
    if (!m_session.connected())
        throw DatabaseError(QStringLiteral("Not logged on"));
    m_dialect = HistorySql::dialectOf(m_session.driverName());
    return m_session.database().tables().contains(CellSchema::Table, Qt::CaseInsensitive);
}

QList<int> CellHistory::distinct(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_session.database());
    run(query, withNames(sql), values);
    QList<int> result;
    while (query.next()) {
        // The recursive queries end with a NULL row, and an empty table gives nothing but NULL;
        // neither is a number to return.
        if (!query.value(0).isNull())
            result.append(query.value(0).toInt());
    }
    return result;
}

// Starts from the smallest module and asks repeatedly for the next larger one. With modules 1, 2
// and 5 the rows are 1, 2, 5 and NULL, where the recursion stops. The two stack values are for
// {whereStack} in the first part and {onStack} in the second.
QList<int> CellHistory::modules()
{
    if (!ready())
        return {};
    // One index seek per module (a loose index scan).
    return distinct("WITH RECURSIVE m(v) AS (SELECT MIN({module}) FROM {table}{whereStack} UNION ALL "
                    "SELECT (SELECT MIN({module}) FROM {table} WHERE {onStack}{module} > m.v) FROM m "
                    "WHERE m.v IS NOT NULL) SELECT v FROM m",
                    onStack({}, 2));
}

// The same stepping within one module. The placeholders alternate between stack and module, hence
// two joined lists: stack, module, stack, module.
QList<int> CellHistory::cells(int module)
{
    if (!ready())
        return {};
    return distinct(
        "WITH RECURSIVE c(v) AS (SELECT MIN({cell}) FROM {table} WHERE {onStack}{module} = ? UNION ALL "
        "SELECT (SELECT MIN({cell}) FROM {table} WHERE {onStack}{module} = ? AND {cell} > c.v) "
        "FROM c WHERE c.v IS NOT NULL) SELECT v FROM c",
        onStack({module}) + onStack({module}));
}

// Gives the cells stored at the time of the lowest-numbered cell's latest reading. A cell with no
// row at exactly that time is left out, even when it has older ones. `readAt` is written only once
// a time has been found, so it keeps its old value when the module has no cells.
QList<CellReading> CellHistory::latestCells(int module, QDateTime* readAt)
{
    const QList<int> moduleCells = cells(module);
    if (moduleCells.isEmpty())
        return {};
    // The time of its first cell's latest reading, one seek; then the cells of that table.
    const HistorySql& d = HistorySql::of(m_dialect);
    QSqlQuery last(m_session.database());
    run(last,
        withNames("SELECT %1 FROM {table} WHERE {onStack}{module} = ? AND {cell} = ?")
            .arg(HistorySql::sql(d.msOf, names("MAX({created})"))),
        onStack({module, moduleCells.first()}));
    if (!last.next() || last.value(0).isNull())
        return {};
    *readAt = HistoryWindow::fromWallMs(last.value(0).toLongLong());
    QStringList columns;
    // Columns without a setter are not selected. The loop over the result skips the same ones, so
    // that its index stays in step with this list.
    for (const CellColumnDef& def : CellSchema::columns()) {
        if (def.setValue)
            columns << def.sqlName;
    }
    QSqlQuery query(m_session.database());
    run(query,
        withNames("SELECT %1 FROM {table} WHERE {onStack}{module} = ? AND {cell} IN (%2) AND {created} = ? "
                  "ORDER BY {cell}")
            .arg(columns.join(QStringLiteral(", ")), placeholders(moduleCells.size())),
        onStack(QVariantList{module} + [&] {
            // Bound in the order of the placeholders: the stack if set, the module, each cell,
            // then the time.
            QVariantList values;
            for (const int cell : moduleCells)
                values << cell;
            return values << ReadingWriter::boundTime(m_session.driverName(), *readAt);
        }()));
    QList<CellReading> result;
    while (query.next()) {
        CellReading cell;
        int i = 0;
        for (const CellColumnDef& def : CellSchema::columns()) {
            if (def.setValue)
                def.setValue(cell, query.value(i++));
        }
        result << cell;
    }
    return result;
}

// Only HistoryRange::All needs the database: its window runs from the earliest to the latest
// reading of the given cells. If cell 1 has readings from 1000 to 5000 ms and cell 2 from 3000 to
// 9000 ms, the window is made from 1000 and 9000. Without any reading it falls back to the last
// day.
HistoryWindow CellHistory::windowOf(int module, const QList<int>& cells, HistoryRange range,
                                    const QDateTime& now, int columns)
{
    if (range != HistoryRange::All)
        return HistoryWindow::ending(now, range, columns);
    // Each its own seek: a statement with both, or over several cells, would read them all.
    const HistorySql& d = HistorySql::of(m_dialect);
    // The %1 stays open here and is filled with MIN or MAX for each query below.
    const QString edge = withNames("SELECT %1 FROM {table} WHERE {onStack}{module} = ? AND {cell} = ?");
    qint64 first = 0;
    qint64 last = 0;
    bool found = false;
    for (const int cell : cells) {
        for (const bool earliest : {true, false}) {
            QSqlQuery query(m_session.database());
            run(query,
                edge.arg(HistorySql::sql(d.msOf, names(earliest ? "MIN({created})" : "MAX({created})"))),
                onStack({module, cell}));
            if (!query.next() || query.value(0).isNull())
                continue;
            const qint64 ms = query.value(0).toLongLong();
            // The first time found replaces the initial 0, which would otherwise always win as the
            // minimum.
            first = found ? std::min(first, ms) : ms;
            last = found ? std::max(last, ms) : ms;
            found = true;
        }
    }
    return found ? HistoryWindow::between(first, last, columns)
                 : HistoryWindow::ending(now, HistoryRange::LastDay, columns);
}

HistoryResult CellHistory::spread(int module, HistoryRange range, const QDateTime& now, int columns)
{
    HistoryResult result;
    // Set before anything can return early, so that even an empty result carries a window. For
    // HistoryRange::All the last day stands in until windowOf() has looked at the data.
    result.window = HistoryWindow::ending(now, range == HistoryRange::All ? HistoryRange::LastDay : range, columns);
    if (!ready())
        return result;
    const QList<int> moduleCells = cells(module);
    if (moduleCells.isEmpty())
        return result;
    return spread(module, windowOf(module, moduleCells, range, now, columns));
}

HistoryResult CellHistory::spread(int module, const HistoryWindow& window)
{
    HistoryResult result;
    result.window = window;
    if (!ready())
        return result;
    const QList<int> moduleCells = cells(module);
    if (moduleCells.isEmpty())
        return result;
    const HistoryWindow& w = result.window;
    // The cells of one reading share its time; the cells named one by one keep
    // every seek on the index.
    const HistorySql& d = HistorySql::of(m_dialect);
    // The inner query makes one row per reading time: the highest minus the lowest voltage, so
    // 3310, 3295 and 3302 give 15. Times with a single row are dropped, since their difference
    // would be 0 and say nothing. The outer query keeps the largest difference in each column.
    // With a window from 10000 ms and columns of 1000 ms, a reading at 12300 ms falls in column 2.
    const QString sql =
        withNames("SELECT CAST((%1 - CAST(? AS BIGINT)) / CAST(? AS BIGINT) AS INTEGER) AS col, MAX(s) FROM "
                  "(SELECT {created} AS t, MAX({voltage}) - MIN({voltage}) AS s FROM %3 "
                  "WHERE {onStack}{module} = ? AND {cell} IN (%2) AND {created} >= ? AND {created} <= ? "
                  "GROUP BY {created} HAVING COUNT(*) > 1) S GROUP BY col ORDER BY col")
            .arg(HistorySql::sql(d.msOf, QStringLiteral("S.t")), placeholders(moduleCells.size()),
                 rangeSource(m_session, m_dialect, m_stack.has_value()));
    const QString driver = m_session.driverName();
    // The window's start and the column width come before the stack, because their placeholders
    // stand in the SELECT list ahead of the WHERE clause.
    QVariantList values = QVariantList{w.fromMs, w.columnMs()} + onStack({module});
    for (const int cell : moduleCells)
        values << cell;
    values << ReadingWriter::boundTime(driver, HistoryWindow::fromWallMs(w.fromMs))
           << ReadingWriter::boundTime(driver, HistoryWindow::fromWallMs(w.toMs));
    QSqlQuery query(m_session.database());
    run(query, sql, values);
    UnitHistory series{SpreadSeries, {}};
    ColumnTimes times(w);
    while (query.next())
        series.points.append(QPointF(times.at(query.value(0).toInt()), query.value(1).toDouble()));
    // next() returns false both at the end and on an error, so without this test a broken read
    // would pass for a short series.
    if (query.lastError().isValid())
        throw HistorySql::error(What, query.lastError());
    // A window without data gives no series at all rather than an empty one. Columns without rows
    // are likewise absent from the points, not filled with zeros.
    if (!series.points.isEmpty())
        result.units.append(series);
    return result;
}

// Turns the range into a window and leaves the reading to the other overload. Only this cell's own
// readings decide how far HistoryRange::All reaches.
HistoryResult CellHistory::voltage(int module, int cell, HistoryRange range, const QDateTime& now, int columns)
{
    HistoryResult result;
    result.window = HistoryWindow::ending(now, range == HistoryRange::All ? HistoryRange::LastDay : range, columns);
    if (!ready())
        return result;
    return voltage(module, cell, windowOf(module, {cell}, range, now, columns));
}

HistoryResult CellHistory::voltage(int module, int cell, const HistoryWindow& window)
{
    HistoryResult result;
    result.window = window;
    if (!ready())
        return result;
    const HistoryWindow& w = result.window;
    const HistorySql& d = HistorySql::of(m_dialect);
    // Keeps the lowest and the highest voltage of each column, so that a short dip or peak stays
    // visible however many readings share the column.
    const QString sql =
        withNames("SELECT CAST((%1 - CAST(? AS BIGINT)) / CAST(? AS BIGINT) AS INTEGER) AS col, "
                  "MIN({voltage}), MAX({voltage}) FROM {table} "
                  "WHERE {onStack}{module} = ? AND {cell} = ? AND {created} >= ? AND {created} <= ? "
                  "GROUP BY col ORDER BY col")
            .arg(HistorySql::sql(d.msOf, withNames("{created}")));
    const QString driver = m_session.driverName();
    QSqlQuery query(m_session.database());
    run(query, sql,
        QVariantList{w.fromMs, w.columnMs()} +
            onStack({module, cell, ReadingWriter::boundTime(driver, HistoryWindow::fromWallMs(w.fromMs)),
                     ReadingWriter::boundTime(driver, HistoryWindow::fromWallMs(w.toMs))}));
    UnitHistory lowest{LowestSeries, {}};
    UnitHistory highest{HighestSeries, {}};
    ColumnTimes times(w);
    while (query.next()) {
        const double x = times.at(query.value(0).toInt());
        // Divided by 1000, so a stored 3312 is charted as 3.312; spread() leaves its differences
        // in the stored unit.
        lowest.points.append(QPointF(x, query.value(1).toDouble() / 1000.0));
        highest.points.append(QPointF(x, query.value(2).toDouble() / 1000.0));
    }
    if (query.lastError().isValid())
        throw HistorySql::error(What, query.lastError());
    // Both series get a point from each row, so testing one for emptiness covers the two.
    if (!lowest.points.isEmpty())
        result.units << lowest << highest;
    return result;
}
