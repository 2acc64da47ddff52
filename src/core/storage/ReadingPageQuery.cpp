/*
 * Builds SQL text for keyset pages, a NULL probe and walks over distinct values, and returns it
 * with the values to bind. Nothing is executed here: the values are positional, so each builder
 * appends them in the order their question marks stand in the text. The dialect steers both the
 * spelling and where NULL is expected to sort. A caller that sorts by a column with NULLs has to
 * set sortHasNulls, which nullProbe helps to find out, or a following page can miss those rows.
 */
#include "ReadingPageQuery.h"

namespace {
QString limitText(const ReadingPageQuery::Dialect& dialect, int limit)
{
    // The limit is written into the text as a number, so it takes no place among the bound values.
    return dialect.limitClause ? QStringLiteral(" LIMIT %1").arg(limit)
                               : QStringLiteral(" FETCH FIRST %1 ROWS ONLY").arg(limit);
}
} // namespace

ReadingPageQuery::Dialect ReadingPageQuery::Dialect::forDriver(const QString& driverName)
{
    // The member defaults already fit SQLite. A driver named nowhere below gets FETCH FIRST, the
    // spelled-out key comparison, NULL as the smallest value and the RECURSIVE keyword.
    Dialect d;
    if (driverName == QLatin1String("QSQLITE"))
        return d;
    d.limitClause = driverName == QLatin1String("QPSQL");
    d.rowValues = driverName == QLatin1String("QPSQL");
    d.nullsLargest = driverName == QLatin1String("QPSQL") || driverName == QLatin1String("QOCI");
    d.recursiveKeyword = driverName != QLatin1String("QOCI");
    d.emptyText = driverName != QLatin1String("QOCI");
    return d;
}

ReadingPageQuery::Sql ReadingPageQuery::page(int limit, const QVariant& afterValue, const QVariant& afterId,
                                             bool afterRow) const
{
    Sql sql;
    QStringList where;
    const QString onStack = stackCondition(sql.values);
    if (!onStack.isEmpty())
        where << onStack;
    for (const auto& [filtered, value] : filters) {
        const QString column = ReadingSchema::sqlName(filtered);
        // "= NULL" matches no row in SQL, hence IS NULL, which has no question mark and must add
        // no value.
        if (value.isNull()) {
            where << column + QStringLiteral(" IS NULL");
        } else {
            where << column + QStringLiteral(" = ?");
            sql.values << value;
        }
    }
    const QString id = ReadingSchema::sqlName(ReadingColumn::Id);
    const bool descending = order.descending();
    const QString op = descending ? QStringLiteral("<") : QStringLiteral(">");
    const QString dir = QLatin1Char(' ') + order.directionWord();
    const QString sortColumn = ReadingSchema::sqlName(order.column);
    const bool byId = order.column == ReadingColumn::Id;
    if (afterRow) {
        if (byId) {
            where << id + QLatin1Char(' ') + op + QStringLiteral(" ?");
            sql.values << afterId;
        } else {
            // NULLs sort at one end; whether they lie ahead depends on the direction.
            const bool nullsAhead = descending != dialect.nullsLargest;
            // Descending with NULL smallest, the NULL rows come last and are still ahead (true !=
            // false); with NULL largest they came first and are behind (true != true).
            const QString& c = sortColumn;
            QString key;
            if (!afterValue.isNull()) {
                if (dialect.rowValues) {
                    key = QStringLiteral("(%1, %2) %3 (?, ?)").arg(c, id, op);
                    sql.values << afterValue << afterId;
                } else {
                    // The row comparison spelled out: descending after value 52 and identifier 900
                    // it takes values below 52, or 52 with an identifier below 900. The sort value
                    // is therefore bound twice.
                    key = QStringLiteral("(%1 %3 ? OR (%1 = ? AND %2 %3 ?))").arg(c, id, op);
                    sql.values << afterValue << afterValue << afterId;
                }
                if (sortHasNulls && nullsAhead)
                    key = QStringLiteral("(%1 OR %2 IS NULL)").arg(key, c);
            } else {
                // The last row read had NULL itself: the other NULL rows follow by identifier, and
                // where NULL sorts first all rows with a value are still to come.
                key = QStringLiteral("(%1 IS NULL AND %2 %3 ?)").arg(c, id, op);
                sql.values << afterId;
                if (!nullsAhead)
                    key = QStringLiteral("(%1 OR %2 IS NOT NULL)").arg(key, c);
            }
            where << key;
        }
    }
    QStringList columns;
    for (const ReadingColumnDef& def : ReadingSchema::columns())
        columns << def.sqlName;
    columns << ReadingSchema::StackColumn;
    sql.text = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
               ReadingSchema::Table;
    if (!where.isEmpty())
        sql.text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // The identifier makes the order total. Without it, rows with equal sort values could change
    // places between pages and be skipped or repeated.
    sql.text +=
        QStringLiteral(" ORDER BY ") + (byId ? id + dir : sortColumn + dir + QStringLiteral(", ") + id + dir);
    sql.text += limitText(dialect, limit);
    return sql;
}

// Appends its value when called, so the condition has to stand before any whose values are added
// later.
QString ReadingPageQuery::stackCondition(QList<QVariant>& values) const
{
    if (!stack)
        return QString();
    // Oracle keeps an empty text as NULL.
    if (stack->isEmpty() && !dialect.emptyText)
        return ReadingSchema::StackColumn + QStringLiteral(" IS NULL");
    values << ReadingSchema::stackValue(*stack);
    return ReadingSchema::StackColumn + QStringLiteral(" = ?");
}

// One row back means there are NULLs, no row means none. The filters are not applied, so the
// answer holds for the whole stack.
ReadingPageQuery::Sql ReadingPageQuery::nullProbe() const
{
    Sql sql;
    QString where = ReadingSchema::sqlName(order.column) + QStringLiteral(" IS NULL");
    const QString onStack = stackCondition(sql.values);
    if (!onStack.isEmpty())
        where = onStack + QStringLiteral(" AND ") + where;
    sql.text =
        QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(ReadingSchema::Table, where) + limitText(dialect, 1);
    return sql;
}

ReadingPageQuery::Sql ReadingPageQuery::distinctValues(ReadingColumn column, int limit,
                                                       bool newestFirst) const
{
    QList<QVariant> values;
    const QString onStack = stackCondition(values);
    return loose(ReadingSchema::sqlName(column), onStack, values, limit, newestFirst);
}

ReadingPageQuery::Sql ReadingPageQuery::stacks(int limit) const
{
    return loose(ReadingSchema::StackColumn, QString(), {}, limit, false);
}

ReadingPageQuery::Sql ReadingPageQuery::loose(const QString& column, const QString& condition,
                                              const QList<QVariant>& values, int limit,
                                              bool newestFirst) const
{
    // One index probe per value (a loose index scan) rather than a walk
    // through every row: a million readings of sixteen units give sixteen probes.
    const QString pick = newestFirst ? QStringLiteral("MAX") : QStringLiteral("MIN");
    const QString beyond = newestFirst ? QStringLiteral("<") : QStringLiteral(">");
    const QString first = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
    const QString next = condition.isEmpty() ? QString() : condition + QStringLiteral(" AND ");
    // V starts at the smallest or largest value and each step looks up the next one beyond it.
    // Values 1, 2 and 5 with limit 10 give the rows 1, 2, 5 and NULL; the NULL ends the recursion
    // and the outer SELECT drops it. N stops the walk at the limit.
    QString text =
        QStringLiteral("WITH %1V (X, N) AS (SELECT %2(%3), 1 FROM %6%7 UNION ALL "
                       "SELECT (SELECT %2(%3) FROM %6 WHERE %8%3 %4 V.X), N + 1 FROM V "
                       "WHERE V.X IS NOT NULL AND N < %5) SELECT X FROM V WHERE X IS NOT NULL")
            .arg(dialect.recursiveKeyword ? QStringLiteral("RECURSIVE ") : QString(), pick, column, beyond)
            .arg(limit)
            .arg(ReadingSchema::Table, first, next);
    // The condition stands in both the first SELECT and the recursive one, so its values are bound
    // twice.
    return {text, values + values};
}
