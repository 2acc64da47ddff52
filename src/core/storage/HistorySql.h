#pragma once

#include <QString>
#include <QVariantList>

class DatabaseError;
class QSqlError;
class QSqlQuery;

// What the history queries write differently for SQLite (times kept as ISO
// text) and PostgreSQL (TIMESTAMP).
struct HistorySql
{
    enum class Dialect { SQLite, PostgreSQL };

    // Wall-clock milliseconds (the text %1) as a value comparable with a stored time.
    const char* timeOf;
    // A stored time (the text %1) as wall-clock milliseconds.
    const char* msOf;
    // True when the charge text %1 is a number, and that number.
    const char* isNumber;
    const char* number;
    // Where an index is listed, by name.
    const char* indexLookup;

    static const HistorySql& of(Dialect dialect);
    // The dialect of a driver; throws DatabaseError for the others.
    static Dialect dialectOf(const QString& driverName);
    static QString sql(const char* pattern, const QString& argument)
    {
        return QString::fromLatin1(pattern).arg(argument);
    }
    // "Cannot read the history of `what`" with the driver's text.
    static DatabaseError error(const QString& what, const QSqlError& error);
    // Prepares `sql` forward only, binds `values` in order and runs it;
    // throws error(what, ...) when it cannot.
    static void run(QSqlQuery& query, const QString& sql, const QVariantList& values, const QString& what);
};
