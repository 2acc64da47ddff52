/*
 * Finds the CREATE INDEX statements whose index a database lacks and runs them on a worker thread.
 * start() launches the thread, which opens its own connection and posts its progress and its end
 * back as queued calls. The counters and the running flag are therefore changed only in calls on
 * this object, not by the worker, and need no lock. One build runs at a time.
 */
#include "SqliteIndexBuild.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

SqliteIndexBuild::SqliteIndexBuild(QObject* parent) : QObject(parent) {}

SqliteIndexBuild::~SqliteIndexBuild()
{
    // The worker uses this object until its last step, so the members must not go before it ends.
    if (m_thread)
        m_thread->wait();
}

QString SqliteIndexBuild::indexName(const QString& statement)
{
    // Group 1 is an optional quote that \1 requires again after the name, and group 2 is the name:
    // CREATE UNIQUE INDEX "IX_A" ON T (A) gives IX_A.
    static const QRegularExpression create(
        QStringLiteral(R"(^\s*CREATE\s+(?:UNIQUE\s+)?INDEX\s+(?:IF\s+NOT\s+EXISTS\s+)?("?)(\w+)\1\s+ON\s)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = create.match(statement);
    return match.hasMatch() ? match.captured(2) : QString();
}

QStringList SqliteIndexBuild::missing(QSqlDatabase db, const QStringList& scriptStatements)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QStringList present;
    // If this query fails, nothing counts as present and every index statement is returned.
    if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"))) {
        while (query.next())
            present << query.value(0).toString();
    }
    QStringList result;
    for (const QString& statement : scriptStatements) {
        const QString name = indexName(statement);
        if (!name.isEmpty() && !present.contains(name, Qt::CaseInsensitive))
            result << statement;
    }
    return result;
}

void SqliteIndexBuild::start(const QString& databaseFile, const QStringList& statements)
{
    if (m_running || statements.isEmpty())
        return;
    // Destroying a QThread that still runs is fatal, so the old one must have ended before reset()
    // replaces it.
    if (m_thread)
        m_thread->wait();
    m_running = true;
    m_done = 0;
    m_total = int(statements.size());
    m_thread.reset(QThread::create([this, databaseFile, statements] {
        // Qt allows a connection only in the thread that made it, and the random name keeps it
        // apart from the others.
        const QString connection = QStringLiteral("index-build-") + QUuid::createUuid().toString(QUuid::Id128);
        QString error;
        {
            // The inner block destroys the query and the database handle before removeDatabase(),
            // which needs the connection to be out of use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(databaseFile);
            // The window's connection reads on meanwhile; it may hold its shared lock a moment.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
            if (!db.open()) {
                error = db.lastError().text().trimmed();
            } else {
                QSqlQuery query(db);
                // Dirty pages stay in memory until the commit, so readers are locked out only then.
                query.exec(QStringLiteral("PRAGMA cache_spill = OFF"));
                int done = 0;
                for (const QString& statement : statements) {
                    if (!query.exec(statement)) {
                        error = query.lastError().text().trimmed();
                        // The first failure ends the build; indexes finished before it stay in the
                        // file.
                        break;
                    }
                    ++done;
                    QMetaObject::invokeMethod(this, [this, done] { onProgress(done); }, Qt::QueuedConnection);
                }
                query.finish();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(connection);
        QMetaObject::invokeMethod(this, [this, error] { onFinished(error); }, Qt::QueuedConnection);
    }));
    m_thread->start();
    // Comes before any count from the worker, because those wait for the event loop.
    emit progress(0, m_total);
}

void SqliteIndexBuild::onProgress(int done)
{
    m_done = done;
    emit progress(m_done, m_total);
}

void SqliteIndexBuild::onFinished(const QString& error)
{
    // This call was posted from inside the thread, which may still be winding down. The flag is
    // cleared before the signal, so a slot may call start() again.
    m_thread->wait();
    m_running = false;
    emit finished(error);
}
