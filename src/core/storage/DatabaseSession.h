#pragma once

#include "CallWatchdog.h"
#include "ground/AppError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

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
    // Why a DATABASE value is refused, without quoting it: a password in it,
    // or a query part (which may hold one). Passwords belong in the credential file.
    static std::optional<QString> refusal(const QString& database);
};

// What a logon gives a session, to log another session on the same way.
struct LogonValues
{
    QString database;
    QString username;
    QString password;
    ConnectMode connectAs = ConnectMode::Normal;
};

// A database session (the window's, or the reading archive's on its own
// thread). Logon values are set, then connect() opens it on the calling
// thread, which alone uses it; it stays connected for the rest of the run.
// No call waits on the database without a bound: a PostgreSQL connection
// sets TCP keepalives, a TCP user timeout and a statement timeout (and its
// calls can be watched, see watch()); SQLite waits a short time for a lock.
class DatabaseSession
{
public:
    static constexpr int ConnectTimeoutS = 10;
    // A statement the server has not finished by then is ended by the server.
    static constexpr int StatementTimeoutMs = 10000;
    // Data sent and not acknowledged for this long ends the connection.
    static constexpr int TcpUserTimeoutMs = 20000;
    // An idle connection is probed after this many seconds, then every few.
    static constexpr int KeepaliveIdleS = 10;
    // How long an SQLite statement waits for another connection's lock, unless set.
    static constexpr int SqliteBusyMs = 250;

    // Each session gets a connection name of its own unless one is given.
    explicit DatabaseSession(const QString& programDir, const QString& connectionName = QString());
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    QString LogonDatabase;
    QString LogonUsername;
    QString LogonPassword;
    ConnectMode ConnectAs = ConnectMode::Normal;

    LogonValues logonValues() const;
    void setLogonValues(const LogonValues& values);
    // Before connect(): how long SQLite waits for a lock held by another connection.
    void setSqliteBusyMs(int ms) { m_sqliteBusyMs = ms; }
    // Watches this session's calls (see watch()); the watchdog outlives the session.
    void setWatchdog(CallWatchdog* watchdog) { m_watchdog = watchdog; }
    CallWatchdog* watchdog() const { return m_watchdog; }
    // While the guard lives, a PostgreSQL call that runs for longer than
    // `limitMs` has its connection cut; nothing without a watchdog.
    [[nodiscard]] CallWatchdog::Guard watch(int limitMs) const;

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
    int m_sqliteBusyMs = SqliteBusyMs;
    CallWatchdog* m_watchdog = nullptr;
};
