#pragma once

#include "ground/AppError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// An error the database reported (logon refused, missing table, lost connection).
class DatabaseError : public AppError
{
public:
    using AppError::AppError;
    // "what: the driver's text", or a plain word when the driver gave none.
    static DatabaseError of(const QString& what, const QSqlError& error);
};

enum class ConnectMode { Normal, SysDba, SysOper };

// Where a DATABASE value points: "sqlite:PATH" (relative to the program folder),
// "postgresql://HOST[:PORT]/DBNAME", "odbc:DSN", or a bare Oracle connect
// identifier such as "XE".
struct DatabaseTarget
{
    QString driver;
    QString databaseName;
    QString host;
    int port = -1;

    static DatabaseTarget parse(const QString& database, const QString& programDir);
};

// The one database session of the program (session). Logon values are set,
// then connect() opens it; it stays connected for the rest of the run.
class DatabaseSession
{
public:
    // Each session gets a connection name of its own unless one is given.
    explicit DatabaseSession(const QString& programDir, const QString& connectionName = QString());
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    QString LogonDatabase;
    QString LogonUsername;
    QString LogonPassword;
    ConnectMode ConnectAs = ConnectMode::Normal;

    bool connected() const;
    // Throws DatabaseError with the database's own text when refused.
    void connect();
    // Opens the connection again with the same logon values, after the server
    // went away. Throws DatabaseError with the driver's text while it is still gone.
    void reconnect();
    // Tells the server who we are, where the database knows how.
    void sendClientInfo(const QString& clientInfo);

    QSqlDatabase database() const;
    QString driverName() const;
    const QString& programDir() const { return m_programDir; }

private:
    QString m_programDir;
    QString m_connectionName;
    bool m_connected = false;
};
