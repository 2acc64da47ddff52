/*
 * Cuts a database call that runs too long by shutting down a duplicate of its socket. watch()
 * fills the single slot (socket copy and deadline) and wakes the thread in run(), which sleeps
 * until the deadline and calls cut(); the guard's end empties the slot through release(). The
 * mutex covers the slot and the flags, and a change the thread must notice is followed by a
 * notify.
 */
#include "CallWatchdog.h"

#include <QLibrary>
#include <QSqlDriver>
#include <QVariant>

#include <sys/socket.h>
#include <unistd.h>

namespace {
using SocketOf = int (*)(const void* connection);

// libpq is loaded with Qt's PostgreSQL driver; nothing of ours links it.
SocketOf socketFunction()
{
    // Looked up once; when it is not found the pointer is null, socketOf() gives -1 and nothing is
    // watched.
    static const auto function = reinterpret_cast<SocketOf>(QLibrary::resolve(QStringLiteral("pq"), 5, "PQsocket"));
    return function;
}
} // namespace

CallWatchdog::~CallWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so that run() cannot miss the wake between testing the flag and
        // starting to wait.
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

CallWatchdog::Guard::~Guard()
{
    if (m_watchdog)
        m_watchdog->release();
}

int CallWatchdog::socketOf(const QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QPSQL") || !db.isOpen() || !db.driver())
        return -1;
    const QVariant handle = db.driver()->handle();
    // The driver names the type by its struct, pg_conn.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return -1;
    // The variant holds the connection pointer itself, so constData() is a pointer to that
    // pointer.
    const void* connection = *static_cast<void* const*>(handle.constData());
    const SocketOf function = socketFunction();
    return connection && function ? function(connection) : -1;
}

CallWatchdog::Guard CallWatchdog::watch(const QSqlDatabase& db, int limitMs)
{
    const int socket = socketOf(db);
    if (socket < 0)
        return Guard();
    std::lock_guard lock(m_mutex);
    if (m_socket >= 0)
        return Guard();
    m_socket = ::dup(socket);
    if (m_socket < 0)
        return Guard();
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    if (m_cutAll)
        cut();
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_all();
    return Guard(this);
}

void CallWatchdog::release()
{
    std::lock_guard lock(m_mutex);
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_wake.notify_all();
}

void CallWatchdog::cutAll()
{
    std::lock_guard lock(m_mutex);
    m_cutAll = true;
    if (m_socket >= 0)
        cut();
}

int CallWatchdog::cuts() const
{
    std::lock_guard lock(m_mutex);
    return m_cuts;
}

void CallWatchdog::cut()
{
    // The call blocked in the socket wakes with an end of file; the copy
    // keeps the number from being reused until it is released.
    ::shutdown(m_socket, SHUT_RDWR);
    ++m_cuts;
    // The farthest time marks the call as already cut: run() then waits for a notify instead of
    // cutting it again.
    m_deadline = std::chrono::steady_clock::time_point::max();
}

void CallWatchdog::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_socket < 0 || m_deadline == std::chrono::steady_clock::time_point::max()) {
            m_wake.wait(lock);
            continue;
        }
        // The lock is free during the wait, so the call may have been released and another one
        // watched by now; socket and deadline are tested again before cutting.
        if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_socket >= 0 &&
            std::chrono::steady_clock::now() >= m_deadline)
            cut();
    }
}
