#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The table VAVAVURIR, the tables of cells and alarms beside it and their
// indexes, as the scripts in sql/ define them.
class ReadingTableScripts
{
public:
    // The statements of the script for a database kind ("sqlite", "postgresql",
    // "oracle"), in order, without comments and terminators.
    static QStringList statements(const QString& kind);
    // Those that make one table and its indexes, or add a column to it.
    static QStringList statementsFor(const QString& kind, const QString& table);
    // Those that make the views of the tables.
    static QStringList viewStatements(const QString& kind);
    static inline const QString ReadingsView = QStringLiteral("VAVAVURIR_READINGS");
    // The script's kind for a driver; empty for a database set up by hand.
    static QString kindOf(const QString& driverName);
    // Indexes of earlier versions that the ones beginning with the stack replace.
    static const QStringList& retiredIndexes();
    // Makes an SQLite table on first use, adds the columns and indexes a file
    // made by an older version lacks and drops the indexes those replace.
    // Other databases are set up by their scripts.
    static void ensureSqlite(QSqlDatabase db);
    // As ensureSqlite, without the indexes: what storing and reading need.
    static void ensureSqliteTables(QSqlDatabase db);
    // Makes a table that is not there yet, on SQLite and PostgreSQL: a
    // database set up before the table existed gets it on first use.
    static void ensureTable(QSqlDatabase db, const QString& table);
    // A PostgreSQL database set up by an earlier version of its script, on
    // first use: the columns and indexes its tables lack, the indexes those
    // replace dropped. One program at a time. Throws DatabaseError.
    static void upgradeServer(QSqlDatabase db);
    // The columns of a CREATE TABLE statement, each as it is defined there.
    static QStringList columnDefinitions(const QString& createTable);
};
