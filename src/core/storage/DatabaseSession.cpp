/*
 * Turns one database address into a driver and its settings, and keeps one named Qt connection for
 * it. connect() refuses addresses that may hold a password, parses the rest, sets the driver's
 * options and opens with the logon values held in the members. Those values stay after the logon,
 * because reconnect() opens the same connection with them again. m_connected records that a logon
 * succeeded, and watch(), reconnect() and sendClientInfo() depend on it.
 */
#include "DatabaseSession.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

DatabaseError DatabaseError::of(const QString& what, const QSqlError& error)
{
    const QString text = error.text().trimmed();
    return DatabaseError(what + QStringLiteral(": ") +
                         (text.isEmpty() ? QStringLiteral("the database gave no reason") : text));
}

// The prefix picks the driver, in any letter case, and blanks around the value are dropped. For
// example, `sqlite:data/app.db` gives QSQLITE with the file data/app.db below the program
// directory, while an absolute path is taken as it is.
DatabaseTarget DatabaseTarget::parse(const QString& database, const QString& programDir)
{
    DatabaseTarget t;
    const QString value = database.trimmed();
    if (value.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        t.driver = QStringLiteral("QSQLITE");
        const QString path = value.mid(7);
        t.databaseName = QDir::isAbsolutePath(path) ? path : QDir(programDir).filePath(path);
    } else if (value.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
               value.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        const QUrl url(value);
        t.driver = QStringLiteral("QPSQL");
        t.host = url.host();
        // Gives -1 when the address names no port; connect() then sets none and the driver's
        // default holds.
        t.port = url.port(-1);
        // Drops the leading slash of the URL path, so `/readings` names the database `readings`.
        t.databaseName = url.path().mid(1);
    } else if (value.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive)) {
        t.driver = QStringLiteral("QODBC");
        t.databaseName = value.mid(5);
    } else {
        // Whatever has no known prefix goes to the Oracle driver unchanged, an empty value
        // included.
        t.driver = QStringLiteral("QOCI");
        t.databaseName = value;
    }
    return t;
}

// An empty result means the address may be used. The word is looked for in the whole value, so
// even `sqlite:password.db` is refused.
std::optional<QString> DatabaseTarget::refusal(const QString& database)
{
    const QString value = database.trimmed();
    const bool url = value.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
                     value.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
    // A key=value connect string may name its password anywhere.
    const bool named = value.contains(QLatin1String("password"), Qt::CaseInsensitive);
    // A colon in the user part is refused even when nothing follows it, which the test for a
    // non-empty password would let pass.
    const bool inUrl = url && (value.contains(QLatin1Char('?')) || !QUrl(value).password().isEmpty() ||
                               QUrl(value).userInfo().contains(QLatin1Char(':')));
    if (!named && !inUrl)
        return std::nullopt;
    return QStringLiteral("The database address holds a password or a query part, which may hold one; "
                          "give the address alone and keep the password in the credential file");
}

DatabaseSession::DatabaseSession(const QString& programDir, const QString& connectionName)
    : m_programDir(programDir), m_connectionName(connectionName)
{
    // Gives each unnamed session its own connection name, since Qt would replace an existing
    // connection of the same name.
    static int sessions = 0;
    if (m_connectionName.isEmpty())
        m_connectionName = QStringLiteral("qvl-session-%1").arg(++sessions);
}

DatabaseSession::~DatabaseSession()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        // The handle is a temporary that ends with this statement; removeDatabase() needs all
        // handles and queries on the connection gone.
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

LogonValues DatabaseSession::logonValues() const
{
    return {LogonDatabase, LogonUsername, LogonPassword, ConnectAs};
}

// An open connection stays as it is; the values count from the next connect() or reconnect().
void DatabaseSession::setLogonValues(const LogonValues& values)
{
    LogonDatabase = values.database;
    LogonUsername = values.username;
    LogonPassword = values.password;
    ConnectAs = values.connectAs;
}

// The limit holds while the caller keeps the guard, so it must live as long as the query is read.
// Without a watchdog or a logon the guard is empty and bounds nothing.
CallWatchdog::Guard DatabaseSession::watch(int limitMs) const
{
    return m_watchdog && m_connected ? m_watchdog->watch(database(), limitMs) : CallWatchdog::Guard();
}

// Tells that a logon succeeded, not that the link still works: a failed reconnect() leaves it
// true.
bool DatabaseSession::connected() const
{
    return m_connected;
}

QSqlDatabase DatabaseSession::database() const
{
    // `false` keeps Qt from opening a closed connection on its own, without the logon values.
    return QSqlDatabase::database(m_connectionName, false);
}

QString DatabaseSession::driverName() const
{
    return database().driverName();
}

// Does nothing when already logged on. On failure it throws and m_connected stays false, so it can
// be called again with other values.
void DatabaseSession::connect()
{
    if (m_connected)
        return;
    if (const auto refused = DatabaseTarget::refusal(LogonDatabase))
        throw DatabaseError(*refused);
    const DatabaseTarget target = DatabaseTarget::parse(LogonDatabase, m_programDir);
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    if (!QSqlDatabase::isDriverAvailable(target.driver)) {
        // The value is not quoted: whatever it holds stays out of the message.
        throw DatabaseError(
            QStringLiteral("Driver not loaded: the database driver %1 is not installed").arg(target.driver));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(target.driver, m_connectionName);
    db.setDatabaseName(target.databaseName);
    if (!target.host.isEmpty())
        db.setHostName(target.host);
    if (target.port > 0)
        db.setPort(target.port);
    QStringList options;
    if (target.driver == QLatin1String("QPSQL")) {
        // Once connected, libpq has no time limit of its own: these bound a
        // silent server, a lost network and a half-open connection.
        options << QStringLiteral("application_name=QVLVavAvurir")
                << QStringLiteral("connect_timeout=%1").arg(ConnectTimeoutS) << QStringLiteral("keepalives=1")
                << QStringLiteral("keepalives_idle=%1").arg(KeepaliveIdleS) << QStringLiteral("keepalives_interval=5")
                << QStringLiteral("keepalives_count=3") << QStringLiteral("tcp_user_timeout=%1").arg(TcpUserTimeoutMs)
                << QStringLiteral("options='-c statement_timeout=%1'").arg(StatementTimeoutMs);
    }
    if (target.driver == QLatin1String("QSQLITE"))
        options << QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_sqliteBusyMs);
    if (target.driver == QLatin1String("QOCI") && ConnectAs != ConnectMode::Normal)
        options << (ConnectAs == ConnectMode::SysDba ? QStringLiteral("OCI_AUTH_MODE=OCI_SYSDBA")
                                                     : QStringLiteral("OCI_AUTH_MODE=OCI_SYSOPER"));
    // The options must be set before open(), as they take effect only when a connection is opened.
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open(LogonUsername, LogonPassword)) {
        const QString text = db.lastError().text().trimmed();
        // The handle is emptied before the connection is removed, because Qt warns about a
        // connection still in use; the error text was copied out first for that reason.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw DatabaseError(text.isEmpty() ? QStringLiteral("The database refused the logon") : text);
    }
    m_connected = true;
}

// Driver, address and options stay with the Qt connection, so only the opening is repeated.
// Queries prepared earlier do not survive it. After a failure m_connected is still true, which
// lets a later call try again.
void DatabaseSession::reconnect()
{
    if (!m_connected)
        throw DatabaseError(QStringLiteral("Not logged on"));
    QSqlDatabase db = database();
    db.close();
    if (!db.open(LogonUsername, LogonPassword)) {
        const QString text = db.lastError().text().trimmed();
        throw DatabaseError(text.isEmpty() ? QStringLiteral("The database cannot be reached") : text);
    }
}

// A courtesy to the server's own session lists: results are not looked at, so a refusal does not
// disturb the logon. Drivers other than Oracle's and PostgreSQL's are left alone.
void DatabaseSession::sendClientInfo(const QString& clientInfo)
{
    if (!m_connected)
        return;
    QSqlDatabase db = database();
    if (db.driverName() == QLatin1String("QOCI")) {
        QSqlQuery query(db);
        query.prepare(
            QStringLiteral("BEGIN dbms_application_info.set_client_info(client_info => :info); END;"));
        query.bindValue(QStringLiteral(":info"), clientInfo);
        query.exec();
    } else if (db.driverName() == QLatin1String("QPSQL")) {
        QSqlQuery query(db);
        // The last argument, false, makes the name hold for the whole session and not just the
        // current transaction.
        query.prepare(QStringLiteral("SELECT set_config('application_name', ?, false)"));
        query.addBindValue(clientInfo);
        query.exec();
    }
}
