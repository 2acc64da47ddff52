#pragma once

#include "RowLookup.h"
#include "core/records/ModuleReading.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <map>

// Writes replies into the readings table inside a transaction its caller
// holds: every column but the identifier, which is the database's. Made once
// per transaction, so its statements are prepared once for many replies.
class ReadingWriter
{
public:
    // `what` begins the text of every error. Throws DatabaseError.
    ReadingWriter(QSqlDatabase db, const QString& what);

    // One reply; the identifiers the database gave, one per reading (null
    // where the driver does not tell, or where the reading was there already).
    // With `skipStored`, readings the table holds (same stack, unit and time) are
    // left out; `written` tells whether any was not.
    QList<QVariant> write(const QList<ModuleReading>& reply, bool skipStored = false, bool* written = nullptr);

    // Many readings whose identifiers nobody waits for, several rows to a
    // statement where the database takes that.
    void writeAll(const QList<ModuleReading>& readings);

    // A reading's time as the driver keeps it: the local time it was read at,
    // as ISO text, which SQLite sorts and compares as time does and PostgreSQL
    // takes as a TIMESTAMP without converting it to the server's zone.
    static QVariant boundTime(const QString& driverName, const QVariant& time);

private:
    static constexpr int RowsPerStatement = 64;

    bool isStored(const ModuleReading& reading, const QVariant& time);
    QString insertText(int rows) const;
    // Prepared once per transaction for each number of rows met.
    QSqlQuery& insertOf(int rows);
    void bind(QSqlQuery& query, const ModuleReading& reading);

    QSqlDatabase m_db;
    QString m_what;
    QString m_driver;
    bool m_returning;
    QSqlQuery m_insert;
    // Kept until the transaction is over: freed inside a failed one they would fail too.
    std::map<int, QSqlQuery> m_inserts;
    RowLookup m_seen;
};
