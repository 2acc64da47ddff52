#pragma once

#include "TestPostgres.h"
#include "core/storage/DatabaseSession.h"

#include <QSqlQuery>
#include <QString>

// The databases the stores are tested against.
struct TestDatabase
{
    // Logs `session` on to the kind of database a test names: "sqlite", a
    // file in its program folder, or "postgresql", the test server with a
    // fresh, empty VAVAVURIR. False when the server is not there.
    static bool logOnAfresh(const QString& kind, DatabaseSession& session)
    {
        if (kind == "sqlite") {
            session.LogonDatabase = "sqlite:readings.db";
            session.connect();
            return true;
        }
        if (!TestPostgres::resetTable())
            return false;
        TestPostgres::logOn(session);
        return true;
    }

    // Makes the database refuse a reading of the unit "bad" (a trigger in
    // SQLite, a check on the server), with the driver's own text, or take it
    // again. False when the statement fails.
    static bool refuseUnitBad(const QString& kind, const DatabaseSession& session, bool refuse)
    {
        QString sql;
        if (kind == "sqlite")
            sql = refuse ? "CREATE TRIGGER REFUSE BEFORE INSERT ON VAVAVURIR WHEN NEW.UNIT = 'bad' "
                           "BEGIN SELECT RAISE(ABORT, 'unit refused by trigger'); END"
                         : "DROP TRIGGER REFUSE";
        else
            sql = refuse ? "ALTER TABLE VAVAVURIR ADD CONSTRAINT REFUSE CHECK (UNIT <> 'bad')"
                         : "ALTER TABLE VAVAVURIR DROP CONSTRAINT REFUSE";
        QSqlQuery query(session.database());
        return query.exec(sql);
    }
};
