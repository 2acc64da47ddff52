#pragma once

#include "ReadingOrder.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

// The SQL that reads VAVAVURIR a page at a time: the rows after a key in the
// order (sort column, identifier), so each page is a short range of an index
// however deep into the table it lies. The one place that writes the order.
struct ReadingPageQuery
{
    // How the database at hand treats what the SQL relies on.
    struct Dialect
    {
        bool rowValues = true;     // (a, b) < (x, y), which an index serves
        bool limitClause = true;   // LIMIT n rather than FETCH FIRST n ROWS ONLY
        bool nullsLargest = false; // NULL sorts after every value
        bool recursiveKeyword = true;
        bool emptyText = true; // an empty text is not NULL
        static Dialect forDriver(const QString& driverName);
    };
    struct Sql
    {
        QString text;
        QList<QVariant> values;
    };

    Dialect dialect;
    ReadingOrder order;
    // One stack's rows, along the indexes that begin with the stack; none: every stack's.
    std::optional<QString> stack;
    // Rows whose column equals the value; all must hold.
    QList<QPair<ReadingColumn, QVariant>> filters;
    // Whether the sort column holds NULLs (then the key range takes them in too).
    bool sortHasNulls = false;

    // The first page, or the page after the row with this sort value and
    // identifier. Its columns come in the schema's order, the stack last.
    Sql page(int limit, const QVariant& afterValue = QVariant(), const QVariant& afterId = QVariant(),
             bool afterRow = false) const;
    // Whether any row has NULL in the sort column.
    Sql nullProbe() const;
    // Up to `limit` distinct values of a column, walked along its index.
    Sql distinctValues(ReadingColumn column, int limit, bool newestFirst) const;
    // The stacks the table holds, in order (whatever `stack` is).
    Sql stacks(int limit) const;

private:
    // "STACK = ?" with its value where one stack is read; empty otherwise.
    QString stackCondition(QList<QVariant>& values) const;
    Sql loose(const QString& column, const QString& condition, const QList<QVariant>& values, int limit,
              bool newestFirst) const;
};
