#pragma once

#include "FreezingProxy.h"
#include "MissingServer.h"
#include "core/storage/CredentialCipher.h"
#include "core/storage/CredentialFile.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/DatabaseSession.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>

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

    // A fresh, empty VAVAVURIR (and the tables of cells, alarms and health beside it);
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
                ok = q.exec("DROP TABLE IF EXISTS VAVAVURIR, VAVAVURIR_CELLS, VAVAVURIR_ALARMS, VAVAVURIR_HEALTH CASCADE");
                for (const QString& statement : statements)
                    ok = ok && q.exec(statement);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("qvl-test-admin");
        return ok;
    }

    // One number a query gives over a connection of the test's own; -1 when it fails.
    static int number(const QString& sql)
    {
        int value = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "qvl-test-number");
            db.setHostName(qEnvironmentVariable("QVL_TEST_PG_HOST"));
            db.setPort(qEnvironmentVariableIntValue("QVL_TEST_PG_PORT"));
            db.setDatabaseName(qEnvironmentVariable("QVL_TEST_PG_DB"));
            if (db.open(user(), password())) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    value = q.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("qvl-test-number");
        return value;
    }

    // A proxy in front of the server that freezes when told (a database that hangs).
    static std::unique_ptr<FreezingProxy> proxy()
    {
        return std::make_unique<FreezingProxy>(qEnvironmentVariable("QVL_TEST_PG_HOST"),
                                               quint16(qEnvironmentVariableIntValue("QVL_TEST_PG_PORT")));
    }
    // The database's address through `proxy`.
    static QString addressThrough(const FreezingProxy& proxy)
    {
        return proxy.postgresAddress(qEnvironmentVariable("QVL_TEST_PG_DB"));
    }

    // The credential file a logger in `stateDir` logs on to the server with, as
    // the viewer leaves it; the cipher's pass phrase is `passPhrase`.
    static void keepLoggerCredentials(const QString& stateDir, const QString& passPhrase,
                                      const QString& database = databaseValue())
    {
        const CredentialCipher cipher(passPhrase);
        CredentialFile(QDir(stateDir).filePath(CredentialFile::FileName), cipher)
            .write({database, user(), CredentialCipher::DefaultPrefix, password()});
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
