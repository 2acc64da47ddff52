/*
 * Runs the reading archive from queued calls: begin() opens the waiting file, take() moves entries
 * from the inbox into the archive, and tryLogOn() connects and opens the database, scheduling
 * itself again through the back-off when that throws. The archive's signals are passed on as this
 * object's own. finish() empties the inbox, tears down what uses the session and ends the thread;
 * the calls after it find m_archive null and do nothing.
 */
#include "ArchiveWorker.h"

#include "ReadingArchive.h"
#include "ReadingPruner.h"
#include "ground/RetryBackoff.h"

#include <QThread>

ArchiveWorker::ArchiveWorker(const QString& programDir, ArchiveInbox& inbox, CallWatchdog& watchdog)
    : m_inbox(inbox), m_session(std::make_unique<DatabaseSession>(programDir)),
      m_archive(new ReadingArchive(*m_session, this)),
      m_logonRetry(new RetryBackoff(FirstLogonRetryMs, LongestLogonRetryMs, this))
{
    m_session->setSqliteBusyMs(SqliteBusyMs);
    m_session->setWatchdog(&watchdog);
    connect(m_archive, &ReadingArchive::stateChanged, this, &ArchiveWorker::stateChanged);
    connect(m_archive, &ReadingArchive::readingsArchived, this, &ArchiveWorker::readingsArchived);
    connect(m_archive, &ReadingArchive::waitingStored, this, &ArchiveWorker::waitingStored);
    connect(m_archive, &ReadingArchive::indexesBuilt, this, &ArchiveWorker::indexesBuilt);
    connect(m_logonRetry, &RetryBackoff::due, this, &ArchiveWorker::tryLogOn);
}

ArchiveWorker::~ArchiveWorker() = default;

void ArchiveWorker::begin()
{
    m_archive->openWaiting();
}

void ArchiveWorker::logOn(const LogonValues& values, const QString& clientInfo)
{
    m_logon = values;
    m_clientInfo = clientInfo;
    m_wantLogon = true;
    // With a retry already scheduled, only the values are replaced; the attempt that comes due
    // reads them.
    if (!m_loggedOn && !m_logonRetry->scheduled())
        tryLogOn();
}

void ArchiveWorker::tryLogOn()
{
    if (!m_archive || m_loggedOn || !m_wantLogon)
        return;
    try {
        // An earlier attempt may have connected and then failed in open(); in that case only the
        // open is repeated.
        if (!m_session->connected()) {
            m_session->setLogonValues(m_logon);
            m_session->connect();
            m_session->sendClientInfo(m_clientInfo);
        }
        m_archive->open();
    } catch (const AppError& error) {
        const int retryMs = m_logonRetry->schedule();
        m_archive->noteLogonFailure(error.text());
        emit logonFailed(error.text(), retryMs);
        return;
    }
    m_loggedOn = true;
    m_logonRetry->reset();
    emit loggedOn();
    if (m_pruner)
        m_pruner->start();
}

void ArchiveWorker::prune(int keepDays, const QString& stack)
{
    if (!m_archive || keepDays <= 0)
        return;
    if (!m_pruner) {
        m_pruner = new ReadingPruner(keepDays, *m_session, this);
        connect(m_pruner, &ReadingPruner::pruned, this, &ArchiveWorker::pruned);
        connect(m_pruner, &ReadingPruner::failed, this, &ArchiveWorker::pruneFailed);
    }
    // The pruner is made once, so a later call changes the stack but not the days.
    m_pruner->setStack(stack);
    if (m_loggedOn)
        m_pruner->start();
}

void ArchiveWorker::take()
{
    // The archive is open from begin() to finish(): append() does not throw.
    PendingEntry entry;
    while (m_archive && m_inbox.next(&entry)) {
        // done() comes after append(), so an entry whose append() hangs can still be taken out by
        // the inbox's close().
        m_archive->append(entry);
        m_inbox.done();
    }
}

void ArchiveWorker::retryNow()
{
    if (m_archive && m_loggedOn)
        m_archive->retryNow();
}

void ArchiveWorker::noteReadFailure(const QString& text)
{
    if (m_archive && m_loggedOn)
        m_archive->noteReadFailure(text);
}

void ArchiveWorker::finish()
{
    if (m_archive) {
        m_logonRetry->cancel();
        PendingEntry entry;
        while (m_inbox.next(&entry)) {
            m_archive->keep(entry);
            m_inbox.done();
        }
        m_account = m_archive->saveAtExit();
        // The pruner and the archive were both built over the session, so they go before it.
        delete m_pruner;
        m_pruner = nullptr;
        delete m_archive;
        m_archive = nullptr;
        // Closed on the thread that opened it.
        m_session.reset();
    }
    thread()->quit();
}
