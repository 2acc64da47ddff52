#pragma once

#include <QSqlDatabase>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Bounds the calls into a PostgreSQL connection from outside them. A call
// that runs past its limit has its socket shut down, so that libpq returns at
// once with an error and the caller treats the database as away. Keepalives
// and the statement timeout cannot do this where the peer's system still
// acknowledges every byte while nothing answers (a frozen proxy or server
// process). Connections of other drivers are not watched. One call at a time
// is watched; the watching runs on a thread of its own, started when first
// needed.
class CallWatchdog
{
public:
    CallWatchdog() = default;
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    // Watches the calls made on `db` while it lives.
    class Guard
    {
    public:
        Guard() = default;
        Guard(Guard&& other) noexcept : m_watchdog(other.m_watchdog) { other.m_watchdog = nullptr; }
        Guard& operator=(Guard&&) = delete;
        ~Guard();

    private:
        friend class CallWatchdog;
        explicit Guard(CallWatchdog* watchdog) : m_watchdog(watchdog) {}
        CallWatchdog* m_watchdog = nullptr;
    };

    // A guard that does nothing when `db` is not a PostgreSQL connection that
    // is open, or while another call is watched.
    [[nodiscard]] Guard watch(const QSqlDatabase& db, int limitMs);
    // From any thread: the call watched now is cut, and every one watched
    // from now on is cut as it starts (the program ends).
    void cutAll();
    // Calls cut so far.
    int cuts() const;

    // The socket of a PostgreSQL connection; -1 for any other.
    static int socketOf(const QSqlDatabase& db);

private:
    void release();
    void run();
    // With the lock held.
    void cut();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    // A copy of the watched socket: its number stays ours until released.
    int m_socket = -1;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_cutAll = false;
    bool m_quit = false;
    int m_cuts = 0;
};
