#pragma once

#include "TestPostgres.h"
#include "core/storage/DatabaseSession.h"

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
};
