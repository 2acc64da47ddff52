#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The table VAVAVURIR and its indexes, as the scripts in sql/ define them.
class ReadingTableScripts
{
public:
    // The statements of the script for a database kind ("sqlite", "postgresql",
    // "oracle"), in order, without comments and terminators.
    static QStringList statements(const QString& kind);
    // Makes an SQLite table on first use and adds the indexes a file made
    // without them lacks. Other databases are set up by their scripts.
    static void ensureSqlite(QSqlDatabase db);
    // As ensureSqlite, without the indexes: what storing and reading need.
    static void ensureSqliteTables(QSqlDatabase db);
};
