#pragma once

#include "ArchiveInbox.h"
#include "ArchiveState.h"
#include "CallWatchdog.h"
#include "DatabaseSession.h"
#include "ExitAccount.h"
#include "StoredReading.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

class ArchiveWorker;
class QDeadlineTimer;
class QThread;
struct Alarm;
struct CellTable;
struct HealthRecord;
class ReadingArchive;

// The reading archive as the program's thread uses it. Run by the programs
// on a thread of its own, with a database connection of its own opened
// there: nothing here waits on the database, entries are handed over, and
// what the archive says comes back by signals (and is kept, state()). Tests
// may run it on the caller's thread over the caller's session instead, where
// every call is done when it returns.
//
// The end (stop()): the archive's thread keeps what it was handed in the
// waiting file and saves what waits only in memory, then ends. A call under
// way is given a moment and then cut (CallWatchdog); a thread that still
// does not end (a logon that hangs in libpq, which cannot be cut) is left
// behind, and what it was handed is kept beside the waiting file
// (LeftoverFile). The program then ends at once (std::_Exit): the thread
// would wake in a program being torn down.
class ArchiveHost : public QObject
{
    Q_OBJECT
public:
    // The end: a call under way may finish by itself this long, then it is cut.
    static constexpr int StopGraceMs = 1000;
    // At most this long in all, from stop being asked for.
    static constexpr int StopWaitMs = 4000;

    // On a thread of its own, for the waiting file in `programDir`.
    explicit ArchiveHost(const QString& programDir, QObject* parent = nullptr);
    // On this thread: an archive of its own over `session`.
    explicit ArchiveHost(DatabaseSession& session, QObject* parent = nullptr);
    // On this thread, over `archive`.
    explicit ArchiveHost(ReadingArchive& archive, QObject* parent = nullptr);
    // Stops (see stop()) unless stopped.
    ~ArchiveHost() override;

    bool onOwnThread() const { return m_thread != nullptr; }
    // On its own thread: the archive logs on with these values, and again
    // after each refusal; nothing on this thread.
    void logOn(const LogonValues& values, const QString& clientInfo);
    bool loggedOn() const { return m_loggedOn; }

    // Entries are taken from now on. On this thread: opens the archive and
    // throws DatabaseError when it cannot. On its own: before the logon they
    // wait in the file.
    void open();
    void close();
    bool isOpen() const { return m_open; }

    // Throws AppError while closed; the rest take nothing then.
    void appendReadings(const QList<ModuleReading>& readings);
    void appendCells(const CellTable& table, const QDateTime& readAt);
    void alarmRaised(const Alarm& alarm);
    void alarmCleared(const Alarm& alarm);
    void appendHealth(const HealthRecord& health);

    // What the back-off does at its next turn, now. On this thread: whether
    // nothing waits any more; on its own the answer comes with the state (false).
    bool retryNow();
    // A reader of the tables could not read them: said, and tried again.
    void noteReadFailure(const QString& text);
    // On its own thread: `stack`'s rows older than `keepDays` days are pruned
    // there, over the archive's connection, once logged on and then hourly
    // (ReadingPruner). Again with another stack: that one's from now on.
    void prune(int keepDays, const QString& stack);

    // As the archive last said it; readings handed over and not yet taken
    // count as waiting.
    ArchiveState state() const;
    const QString& waitingFile() const { return m_waitingFile; }
    // On this thread: the archive itself; null on its own thread.
    ReadingArchive* sameThreadArchive() const { return m_archive; }

    // No more entries; the archive ends as said above. Returns what waits
    // for the next start and what is lost.
    ExitAccount stop(int waitMs = StopWaitMs);
    // stop() begun without waiting, so that the wait can overlap other ends.
    void requestStop();
    bool stopped() const { return m_stopped; }
    // The thread was left behind: end the program without tearing it down.
    bool abandoned() const { return m_account.abandoned; }

signals:
    void stateChanged(const ArchiveState& state);
    void statusChanged(const QString& text);
    // The readings of a reply as kept: with the database's identifiers once
    // stored, without while they wait.
    void readingsArchived(const QList<StoredReading>& readings);
    // Nothing waits any more and the connection serves.
    void waitingStored();
    void indexesBuilt();
    void loggedOnNow();
    void logonFailed(const QString& text, int retryMs);
    void pruned(int rows, int keepDays);
    void pruneFailed(const QString& text);

private:
    void ensureStarted();
    void follow(ReadingArchive* archive);
    void follow(ArchiveWorker* worker);
    void onState(const ArchiveState& state);
    void hand(const PendingEntry& entry);
    ExitAccount leaveBehind();

    std::unique_ptr<QThread> m_thread;
    // Shared with the thread; left with it when it is left behind.
    std::unique_ptr<ArchiveInbox> m_inbox;
    std::unique_ptr<CallWatchdog> m_watchdog;
    ArchiveWorker* m_worker = nullptr;
    std::unique_ptr<ReadingArchive> m_ownArchive;
    ReadingArchive* m_archive = nullptr;
    QString m_waitingFile;
    ArchiveState m_state;
    bool m_open = false;
    bool m_loggedOn = false;
    bool m_stopRequested = false;
    bool m_stopped = false;
    QElapsedTimer m_sinceStop;
    ExitAccount m_account;
};
