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
    // Those that make one table and its indexes.
    static QStringList statementsFor(const QString& kind, const QString& table);
    // Makes an SQLite table on first use and adds the indexes a file made
    // without them lacks. Other databases are set up by their scripts.
    static void ensureSqlite(QSqlDatabase db);
    // As ensureSqlite, without the indexes: what storing and reading need.
    static void ensureSqliteTables(QSqlDatabase db);
    // Makes a table that is not there yet, on SQLite and PostgreSQL: a
    // database set up before the table existed gets it on first use.
    static void ensureTable(QSqlDatabase db, const QString& table);
};
