#pragma once

#include "MissingServer.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/DatabaseSession.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// Ends the test unless `ready`: the PostgreSQL test server is there for it
// and its tables could be made.
#define SKIP_WITHOUT_POSTGRES(ready)                                                                         \
    do {                                                                                                     \
        if (!(ready))                                                                                        \
            SERVER_MISSING("no PostgreSQL test server or no tables on it (scripts/test.sh starts one)");     \
    } while (false)

// The PostgreSQL server scripts/test.sh starts for the tests.
struct TestPostgres
{
    static bool available() { return !qEnvironmentVariable("QVL_TEST_PG_PORT").isEmpty(); }
    static QString databaseValue()
    {
        return QStringLiteral("postgresql://%1:%2/%3")
            .arg(qEnvironmentVariable("QVL_TEST_PG_HOST"), qEnvironmentVariable("QVL_TEST_PG_PORT"),
                 qEnvironmentVariable("QVL_TEST_PG_DB"));
    }
    static QString user() { return qEnvironmentVariable("QVL_TEST_PG_USER"); }
    static QString password() { return qEnvironmentVariable("QVL_TEST_PG_PASSWORD"); }

    // A fresh, empty VAVAVURIR (and the tables of cells and alarms beside it);
    // false when the server cannot be reached.
    static bool resetTable()
    {
        if (!available())
            return false;
        const QStringList statements = DatabaseReadingStore::tableStatements("postgresql");
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "qvl-test-admin");
            db.setHostName(qEnvironmentVariable("QVL_TEST_PG_HOST"));
            db.setPort(qEnvironmentVariableIntValue("QVL_TEST_PG_PORT"));
            db.setDatabaseName(qEnvironmentVariable("QVL_TEST_PG_DB"));
            if (db.open(user(), password())) {
                QSqlQuery q(db);
                ok = q.exec("DROP TABLE IF EXISTS VAVAVURIR, VAVAVURIR_CELLS, VAVAVURIR_ALARMS CASCADE");
                for (const QString& statement : statements)
                    ok = ok && q.exec(statement);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("qvl-test-admin");
        return ok;
    }

    // Logs `session` on to the server, keeping what its table holds.
    static void logOn(DatabaseSession& session)
    {
        session.LogonDatabase = databaseValue();
        session.LogonUsername = user();
        session.LogonPassword = password();
        session.connect();
    }

    // Stops or starts the server (a connection lost in the middle of a run).
    static bool control(const QString& action)
    {
        QStringList command = qEnvironmentVariable("QVL_TEST_PG_RUNAS").split(' ', Qt::SkipEmptyParts);
        command << qEnvironmentVariable("QVL_TEST_PG_CTL") << "-D" << qEnvironmentVariable("QVL_TEST_PG_DATA")
                << "-w";
        if (action == "stop")
            command << "-m"
                    << "immediate"
                    << "stop";
        else
            command << "-l" << qEnvironmentVariable("QVL_TEST_PG_DATA") + "/../restart.log"
                    << "start";
        return QProcess::execute(command.takeFirst(), command) == 0;
    }

    // Starts the server again when a test that stopped it ends, also on failure.
    struct RestartGuard
    {
        bool stopped = false;
        bool stop() { return stopped = control("stop"); }
        bool start()
        {
            const bool ok = control("start");
            stopped = stopped && !ok;
            return ok;
        }
        ~RestartGuard()
        {
            if (stopped)
                control("start");
        }
    };
};
