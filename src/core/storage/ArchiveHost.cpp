/*
 * Gives the program one front for storing readings, cells, alarms and health records, either
 * through a worker on a thread of its own or directly through an archive on the caller's thread.
 * With m_archive set, calls go straight to it; otherwise entries are pushed into the shared inbox
 * and the worker is told by a queued call to take them. State and results come back as signals,
 * and the host keeps the last state it was told. Shutting down goes through requestStop() and
 * stop(), which waits for a limited time and accounts for what was stored, kept or lost.
 */
#include "ArchiveHost.h"

#include "ArchiveWorker.h"
#include "LeftoverFile.h"
#include "PendingReadings.h"
#include "ReadingArchive.h"
#include "ReadingSchema.h"
#include "core/records/Alarm.h"
#include "core/records/CellTable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {
void registerTypes()
{
    // Both types travel in signals between the two threads, where Qt copies the arguments by their
    // meta-type.
    qRegisterMetaType<ArchiveState>();
    qRegisterMetaType<QList<StoredReading>>();
}
} // namespace

ArchiveHost::ArchiveHost(const QString& programDir, QObject* parent)
    : QObject(parent), m_thread(std::make_unique<QThread>()), m_inbox(std::make_unique<ArchiveInbox>()),
      m_watchdog(std::make_unique<CallWatchdog>()),
      m_waitingFile(QDir::toNativeSeparators(QDir(programDir).filePath(PendingReadings::FileName)))
{
    registerTypes();
    m_thread->setObjectName(QStringLiteral("reading archive"));
    // The worker gets no parent, since moveToThread() refuses an object that has one. It is
    // therefore deleted by hand in stop().
    m_worker = new ArchiveWorker(programDir, *m_inbox, *m_watchdog);
    m_worker->moveToThread(m_thread.get());
    follow(m_worker);
    m_state.waitingFile = m_waitingFile;
}

void ArchiveHost::ensureStarted()
{
    // A run that never uses the database makes no thread.
    if (!m_thread || m_thread->isRunning() || m_stopRequested)
        return;
    m_thread->start();
    // Posted right after the start, so that begin() stands in the worker's queue ahead of the call
    // that logOn() or prune() posts next.
    QMetaObject::invokeMethod(m_worker, &ArchiveWorker::begin, Qt::QueuedConnection);
}

// Direct mode with an archive of its own: there is no thread, worker or inbox, which is why other
// methods test m_archive or m_worker first.
ArchiveHost::ArchiveHost(DatabaseSession& session, QObject* parent)
    : QObject(parent), m_ownArchive(std::make_unique<ReadingArchive>(session)), m_archive(m_ownArchive.get())
{
    registerTypes();
    m_waitingFile = m_archive->waitingFile();
    m_state = m_archive->state();
    m_loggedOn = session.connected();
    follow(m_archive);
}

// Direct mode on an archive that stays the caller's. It may be in use already, so its state, logon
// and open flag are taken over.
ArchiveHost::ArchiveHost(ReadingArchive& archive, QObject* parent) : QObject(parent), m_archive(&archive)
{
    registerTypes();
    m_waitingFile = m_archive->waitingFile();
    m_state = m_archive->state();
    m_loggedOn = archive.session().connected();
    m_open = archive.isOpen();
    follow(m_archive);
}

ArchiveHost::~ArchiveHost()
{
    // m_thread is null in direct mode and after leaveBehind(), so neither case stops here; a
    // direct archive runs saveAtExit() only through stop().
    if (m_thread && !m_stopped)
        stop();
}

void ArchiveHost::follow(ReadingArchive* archive)
{
    connect(archive, &ReadingArchive::stateChanged, this, &ArchiveHost::onState);
    connect(archive, &ReadingArchive::readingsArchived, this, &ArchiveHost::readingsArchived);
    connect(archive, &ReadingArchive::waitingStored, this, &ArchiveHost::waitingStored);
    connect(archive, &ReadingArchive::indexesBuilt, this, &ArchiveHost::indexesBuilt);
}

void ArchiveHost::follow(ArchiveWorker* worker)
{
    // Queued: the worker says it on its own thread.
    connect(worker, &ArchiveWorker::stateChanged, this, &ArchiveHost::onState);
    connect(worker, &ArchiveWorker::readingsArchived, this, &ArchiveHost::readingsArchived);
    connect(worker, &ArchiveWorker::waitingStored, this, &ArchiveHost::waitingStored);
    connect(worker, &ArchiveWorker::indexesBuilt, this, &ArchiveHost::indexesBuilt);
    // With `this` as context the lambda runs on the host's thread, so m_loggedOn needs no lock.
    connect(worker, &ArchiveWorker::loggedOn, this, [this] {
        m_loggedOn = true;
        emit loggedOnNow();
    });
    connect(worker, &ArchiveWorker::logonFailed, this, &ArchiveHost::logonFailed);
    connect(worker, &ArchiveWorker::pruned, this, &ArchiveHost::pruned);
    connect(worker, &ArchiveWorker::pruneFailed, this, &ArchiveHost::pruneFailed);
}

void ArchiveHost::onState(const ArchiveState& state)
{
    // Compared before m_state is overwritten. A change of waiting counts alone emits
    // stateChanged() but not statusChanged().
    const bool statusChange = state.status != m_state.status;
    m_state = state;
    emit stateChanged(this->state());
    if (statusChange)
        emit statusChanged(state.status);
}

ArchiveState ArchiveHost::state() const
{
    // The worker's count does not include what still lies in the inbox: with 3 reported by the
    // worker and 2 in the inbox, 5 are waiting.
    ArchiveState state = m_state;
    if (m_inbox)
        state.waiting += m_inbox->waiting();
    return state;
}

void ArchiveHost::logOn(const LogonValues& values, const QString& clientInfo)
{
    if (!m_worker || m_stopRequested)
        return;
    ensureStarted();
    // The lambda runs later on the worker's thread, so it holds copies of the values instead of
    // references to the arguments.
    ArchiveWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, values, clientInfo] { worker->logOn(values, clientInfo); }, Qt::QueuedConnection);
}

void ArchiveHost::open()
{
    if (m_archive) {
        m_archive->open();
        m_loggedOn = true;
    }
    ensureStarted();
    // Once a stop has been requested the host cannot be opened again.
    m_open = !m_stopRequested;
}

void ArchiveHost::close()
{
    if (m_archive)
        m_archive->close();
    // In threaded mode only this flag changes: new entries are turned away, but the thread keeps
    // running and what is in the inbox stays there for the worker.
    m_open = false;
}

void ArchiveHost::hand(const PendingEntry& entry)
{
    // Pushed before the call is posted; the other way round, take() could run on an inbox that
    // does not hold the entry yet. Callers test m_open first, which is false once a stop has begun
    // and the worker may be gone.
    m_inbox->push(entry);
    QMetaObject::invokeMethod(m_worker, &ArchiveWorker::take, Qt::QueuedConnection);
}

void ArchiveHost::appendReadings(const QList<ModuleReading>& readings)
{
    if (readings.isEmpty())
        return;
    if (m_archive) {
        m_archive->appendReadings(readings);
        return;
    }
    // In threaded mode readings handed to a closed host raise an error, whereas cells, alarms and
    // health records are passed over without one.
    if (!m_open)
        throw AppError(QStringLiteral("The reading archive is closed"));
    hand(PendingEntry(readings));
}

void ArchiveHost::appendCells(const CellTable& table, const QDateTime& readAt)
{
    if (m_archive)
        m_archive->appendCells(table, readAt);
    else if (m_open && !table.readings.isEmpty())
        hand(ReadingArchive::entryOf(table, readAt));
}

void ArchiveHost::alarmRaised(const Alarm& alarm)
{
    if (m_archive)
        m_archive->alarmRaised(alarm);
    else if (m_open)
        hand(PendingEntry::alarmChange(PendingEntry::Kind::AlarmRaised, alarm));
}

void ArchiveHost::alarmCleared(const Alarm& alarm)
{
    if (m_archive)
        m_archive->alarmCleared(alarm);
    else if (m_open)
        hand(PendingEntry::alarmChange(PendingEntry::Kind::AlarmCleared, alarm));
}

void ArchiveHost::appendHealth(const HealthRecord& health)
{
    if (m_archive)
        m_archive->append(PendingEntry::healthRow(health));
    else if (m_open)
        hand(PendingEntry::healthRow(health));
}

bool ArchiveHost::retryNow()
{
    if (m_archive)
        return m_archive->retryNow();
    // The worker is deleted or let go only after m_stopRequested is set, so this test also guards
    // the pointer.
    if (!m_stopRequested)
        QMetaObject::invokeMethod(m_worker, &ArchiveWorker::retryNow, Qt::QueuedConnection);
    // The attempt has merely been posted, so there is no success to report yet; its outcome
    // arrives through the signals.
    return false;
}

void ArchiveHost::noteReadFailure(const QString& text)
{
    if (m_archive) {
        m_archive->noteReadFailure(text);
        return;
    }
    if (m_stopRequested)
        return;
    ArchiveWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, text] { worker->noteReadFailure(text); }, Qt::QueuedConnection);
}

void ArchiveHost::prune(int keepDays, const QString& stack)
{
    // Without a worker, as in direct mode, pruning does nothing and no signal follows.
    if (!m_worker || m_stopRequested)
        return;
    ensureStarted();
    ArchiveWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, keepDays, stack] { worker->prune(keepDays, stack); }, Qt::QueuedConnection);
}

void ArchiveHost::requestStop()
{
    if (m_stopRequested)
        return;
    // Returns without waiting. The clock started here is the one stop() measures by, so time spent
    // between the two calls counts against its limit. finish() is queued behind the calls posted
    // earlier.
    m_stopRequested = true;
    m_open = false;
    m_sinceStop.start();
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, &ArchiveWorker::finish, Qt::QueuedConnection);
}

ExitAccount ArchiveHost::stop(int waitMs)
{
    // A second call gives the account of the first.
    if (m_stopped)
        return m_account;
    if (m_archive) {
        m_stopped = true;
        m_open = false;
        m_account = m_archive->saveAtExit();
        return m_account;
    }
    if (!m_thread->isRunning()) {
        // Never started: nothing was handed, nothing waits.
        m_stopRequested = true;
        m_stopped = true;
        m_open = false;
        delete m_worker;
        m_worker = nullptr;
        return m_account;
    }
    // Does nothing if a stop was requested earlier, so the clock keeps its first start.
    requestStop();
    // Both limits count from the request, and the shorter one applies. With waitMs 5000 and a
    // request made 1000 ms ago, waitLeft is 4000. Negative rests become 0, because a
    // QDeadlineTimer of -1 would never expire.
    const qint64 graceLeft = std::max<qint64>(0, StopGraceMs - m_sinceStop.elapsed());
    const qint64 waitLeft = std::max<qint64>(0, waitMs - m_sinceStop.elapsed());
    if (!m_thread->wait(QDeadlineTimer(std::min(graceLeft, waitLeft)))) {
        // A call still under way: cut, so that it fails and the thread ends.
        m_watchdog->cutAll();
        // The thread gets what is left of waitMs to end after the cut.
        m_thread->wait(QDeadlineTimer(std::max<qint64>(0, waitMs - m_sinceStop.elapsed())));
    }
    m_stopped = true;
    if (!m_thread->isFinished())
        return m_account = leaveBehind();
    // The worker may be read and deleted from here only because its thread has ended.
    m_account = m_worker->account();
    delete m_worker;
    m_worker = nullptr;
    return m_account;
}

ExitAccount ArchiveHost::leaveBehind()
{
    // Uses m_state and not state(), which would add the inbox entries that are counted separately
    // below. With 10 waiting, 4 of them in memory, the account starts at 6 waiting and 4 lost. If
    // the inbox adds 3, saving them gives 9 waiting; if that fails, 7 are lost.
    ExitAccount account;
    account.abandoned = true;
    account.waitingFile = m_waitingFile;
    // What the thread still held in memory cannot be had without it.
    account.waiting = m_state.waiting - m_state.inMemory;
    account.lost = m_state.inMemory;
    QStringList why;
    if (m_state.inMemory > 0)
        why << QStringLiteral("they waited in memory and the database did not let the archive end");
    const QList<PendingEntry> handed = m_inbox->close();
    QByteArray lines;
    int readings = 0;
    for (const PendingEntry& entry : handed) {
        // Cut on a copy, as the list is const; each entry becomes one line.
        PendingEntry kept = entry;
        for (ModuleReading& reading : kept.readings)
            reading = ReadingSchema::cut(reading, StoreKind::Database);
        lines += kept.encode() + '\n';
        readings += entry.size();
    }
    if (readings > 0) {
        // save() returns a reason when it fails and nothing when the lines were kept.
        if (const auto reason = LeftoverFile(m_waitingFile).save(lines)) {
            account.lost += readings;
            why << QStringLiteral("they could not be kept (%1)").arg(*reason);
        } else {
            account.waiting += readings;
        }
    }
    account.lostWhy = why.join(QStringLiteral("; "));
    // Left running on purpose, with what it uses: the program ends without destroying them.
    QThread* thread = m_thread.release();
    // Released so that the host's destructor does not destroy them: the thread may still use the
    // inbox and the watchdog, and destroying a running QThread aborts the program.
    ArchiveInbox* inbox = m_inbox.release();
    CallWatchdog* watchdog = m_watchdog.release();
#if defined(__SANITIZE_ADDRESS__)
    // Tells LeakSanitizer that these objects are left on purpose, so they are not reported as
    // leaks.
    for (const void* left : {static_cast<const void*>(thread), static_cast<const void*>(inbox),
                             static_cast<const void*>(watchdog), static_cast<const void*>(m_worker)})
        __lsan_ignore_object(left);
#endif
    Q_UNUSED(thread);
    Q_UNUSED(inbox);
    Q_UNUSED(watchdog);
    // The object itself lives on with its thread; with the pointer null, logOn() and prune()
    // return at once.
    m_worker = nullptr;
    return account;
}
