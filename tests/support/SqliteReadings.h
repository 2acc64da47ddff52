#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// One number a query of an SQLite reading file gives, read as another program
// would while the logger writes it; -1 when it cannot be read. After the
// logger was killed in the middle of a write, `mayRollBack` lets SQLite undo
// the half-done transaction first, as the next opening would: a read-only
// reader cannot, and fails.
inline int sqliteNumber(const QString& file, const QString& sql, bool mayRollBack = false)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst-sqlite-readings");
        db.setDatabaseName(file);
        db.setConnectOptions(mayRollBack ? "QSQLITE_BUSY_TIMEOUT=2000"
                                         : "QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000");
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                count = query.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("tst-sqlite-readings");
    return count;
}

// How many readings the file holds.
inline int sqliteReadings(const QString& file, bool mayRollBack = false)
{
    return sqliteNumber(file, QStringLiteral("SELECT COUNT(*) FROM VAVAVURIR"), mayRollBack);
}
