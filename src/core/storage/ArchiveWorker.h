#pragma once

#include "ArchiveInbox.h"
#include "ArchiveState.h"
#include "DatabaseSession.h"
#include "ExitAccount.h"
#include "StoredReading.h"

#include <QObject>

#include <memory>

class ReadingArchive;
class ReadingPruner;
class RetryBackoff;

// The side of ArchiveHost on the archive's own thread: the session made and
// logged on there (tried again with back-off while refused), the reading
// archive over it, and the entries the inbox hands over. Before the logon,
// entries wait in the archive's file. Everything here runs on that thread.
class ArchiveWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstLogonRetryMs = 1000;
    static constexpr int LongestLogonRetryMs = 64000;
    // An SQLite lock held by another program: the entry waits in the file sooner.
    static constexpr int SqliteBusyMs = 500;

    ArchiveWorker(const QString& programDir, ArchiveInbox& inbox, CallWatchdog& watchdog);
    ~ArchiveWorker() override;

    // The waiting file takes entries from now on.
    void begin();
    // Logs on with these values, now and again after each refusal.
    void logOn(const LogonValues& values, const QString& clientInfo);
    // Stores (or keeps waiting) what the inbox holds, in order.
    void take();
    void retryNow();
    void noteReadFailure(const QString& text);
    // Keeps `stack`'s rows `keepDays` days over this session, from the logon on.
    void prune(int keepDays, const QString& stack);
    // The end: what the inbox holds goes into the waiting file, what waits in
    // memory is saved, the session closes and the thread ends.
    void finish();
    // What finish() saved; read once the thread has ended.
    const ExitAccount& account() const { return m_account; }

signals:
    void stateChanged(const ArchiveState& state);
    void readingsArchived(const QList<StoredReading>& readings);
    void waitingStored();
    void indexesBuilt();
    void loggedOn();
    // `retryMs`: when the next attempt comes.
    void logonFailed(const QString& text, int retryMs);
    void pruned(int rows, int keepDays);
    void pruneFailed(const QString& text);

private:
    void tryLogOn();

    ArchiveInbox& m_inbox;
    std::unique_ptr<DatabaseSession> m_session;
    // Children, so that they move to the thread with this object.
    ReadingArchive* m_archive;
    RetryBackoff* m_logonRetry;
    ReadingPruner* m_pruner = nullptr;
    LogonValues m_logon;
    QString m_clientInfo;
    bool m_wantLogon = false;
    bool m_loggedOn = false;
    ExitAccount m_account;
};
