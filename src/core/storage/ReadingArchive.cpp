#include "ReadingArchive.h"

#include "ReadingSchema.h"
#include "ReadingTableScripts.h"
#include "core/records/CellTable.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>

ReadingArchive::ReadingArchive(DatabaseSession& session, QObject* parent)
    : QObject(parent), m_session(session), m_pending(session.programDir())
{
    // The waiting file is not looked at here: it costs nothing until the archive is used.
    connect(&m_retry, &RetryBackoff::due, this, &ReadingArchive::retryNow);
    m_nextSlice.setSingleShot(true);
    connect(&m_nextSlice, &QTimer::timeout, this, &ReadingArchive::retryNow);
    connect(&m_indexBuild, &SqliteIndexBuild::progress, this, [this] { updateStatus(); });
    connect(&m_indexBuild, &SqliteIndexBuild::finished, this, &ReadingArchive::onIndexesBuilt);
}

QStringList ReadingArchive::tableStatements(const QString& kind)
{
    return ReadingTableScripts::statements(kind);
}

void ReadingArchive::open()
{
    if (m_open && m_tablesReady)
        return;
    if (!m_session.connected())
        throw DatabaseError(QStringLiteral("Not logged on"));
    // What waits is stored first, as far as one slice goes; the rest follows on the event loop.
    if (!m_pending.isEmpty())
        retryNow();
    else
        updateStatus(); // a waiting file that cannot be used is said at once
    try {
        const auto watched = m_session.watch(CallLimitMs);
        prepareTables();
    } catch (const DatabaseError&) {
        // The server may have restarted since the last statement: one new connection, then give up.
        reconnect();
        const auto watched = m_session.watch(CallLimitMs);
        prepareTables();
    }
    m_open = true;
    m_tablesReady = true;
    publish();
}

void ReadingArchive::openWaiting()
{
    m_open = true;
    updateStatus();
    publish();
}

void ReadingArchive::noteLogonFailure(const QString& text)
{
    m_lastError = text;
    updateStatus();
}

void ReadingArchive::prepareTables()
{
    QSqlDatabase db = m_session.database();
    if (db.driverName() != QLatin1String("QSQLITE")) {
        // A server's tables come from its scripts: it serves once the table can be read.
        // Those of an older version are brought up to date once a run.
        if (!m_serverUpgraded) {
            ReadingTableScripts::upgradeServer(db);
            m_serverUpgraded = true;
        }
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                            .arg(ReadingSchema::sqlName(ReadingColumn::Id), ReadingSchema::Table)))
            throw DatabaseError::of(QStringLiteral("Cannot read the table VAVAVURIR"), probe.lastError());
        return;
    }
    ReadingTableScripts::ensureSqliteTables(db);
    if (m_indexBuild.running())
        return;
    const QStringList missing =
        SqliteIndexBuild::missing(db, ReadingTableScripts::statements(QStringLiteral("sqlite")));
    if (missing.isEmpty())
        return;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const bool large =
        query.exec(QStringLiteral("SELECT MAX(%1) FROM %2")
                       .arg(ReadingSchema::sqlName(ReadingColumn::Id), ReadingSchema::Table)) &&
        query.next() && query.value(0).toLongLong() > BackgroundIndexRows;
    query.finish();
    if (!large) {
        ReadingTableScripts::ensureSqlite(db);
        return;
    }
    m_indexBuild.start(db.databaseName(), missing);
}

void ReadingArchive::onIndexesBuilt(const QString& error)
{
    if (error.isEmpty()) {
        try {
            // The indexes they replace go now that they are there.
            ReadingTableScripts::ensureSqlite(m_session.database());
        } catch (const AppError& failure) {
            noteFailure(failure.text());
        }
    }
    updateStatus(
        error.isEmpty()
            ? QStringLiteral("The indexes of %1 are built").arg(ReadingSchema::Table)
            : QStringLiteral("The indexes of %1 could not be built: %2").arg(ReadingSchema::Table, error));
    // A reader may sort now as it was asked; what waited is stored after that.
    emit indexesBuilt();
    if (!m_pending.isEmpty())
        retryNow();
}

void ReadingArchive::appendReadings(const QList<ModuleReading>& readings)
{
    if (readings.isEmpty())
        return;
    if (!m_open)
        throw AppError(QStringLiteral("The reading archive is closed"));
    PendingReadings::Reply reply;
    for (const ModuleReading& reading : readings)
        reply.append(ReadingSchema::cut(reading, StoreKind::Database));
    QList<QVariant> ids;
    store(reply, &ids);
    publish();
    QList<StoredReading> kept;
    kept.reserve(reply.size());
    for (qsizetype i = 0; i < reply.size(); ++i)
        kept.append({ids.value(i), reply[i]});
    // Last: an error of a receiver reaches the caller, and the reply stays kept.
    emit readingsArchived(kept);
}

PendingEntry ReadingArchive::entryOf(const CellTable& table, const QDateTime& readAt)
{
    CellTableRecord record{readAt, {}, table.stack.left(CellSchema::TextWidth)};
    for (const CellReading& cell : table.readings)
        record.cells.append(CellSchema::cut(cell));
    return PendingEntry::cellTable(record);
}

void ReadingArchive::appendCells(const CellTable& table, const QDateTime& readAt)
{
    if (!table.readings.isEmpty())
        append(entryOf(table, readAt));
}

void ReadingArchive::alarmRaised(const Alarm& alarm)
{
    append(PendingEntry::alarmChange(PendingEntry::Kind::AlarmRaised, alarm));
}

void ReadingArchive::alarmCleared(const Alarm& alarm)
{
    append(PendingEntry::alarmChange(PendingEntry::Kind::AlarmCleared, alarm));
}

void ReadingArchive::append(const PendingEntry& entry)
{
    if (entry.kind == PendingEntry::Kind::Readings) {
        if (m_open)
            appendReadings(entry.readings);
        return;
    }
    if (m_open) {
        store(entry);
        publish();
    }
}

void ReadingArchive::keep(const PendingEntry& entry)
{
    PendingEntry kept = entry;
    for (ModuleReading& reading : kept.readings)
        reading = ReadingSchema::cut(reading, StoreKind::Database);
    m_pending.append(kept);
    updateStatus();
}

ExitAccount ReadingArchive::saveAtExit()
{
    m_open = false;
    m_retry.cancel();
    m_nextSlice.stop();
    m_replayWriter.reset();
    return m_pending.saveAtExit();
}

bool ReadingArchive::store(const PendingEntry& entry, QList<QVariant>* ids)
{
    bool stored = false;
    // Behind what waits, a new entry waits too: the order is kept. While
    // indexes are built the file is locked for writing: the entry waits then.
    if (m_tablesReady && m_session.connected() && m_pending.isEmpty() && !m_indexBuild.running()) {
        try {
            const auto watched = m_session.watch(CallLimitMs);
            const QList<QVariant> given = writeEntry(entry);
            if (ids)
                *ids = given;
            stored = true;
        } catch (const AppError& error) {
            noteFailure(error.text());
        }
    }
    if (!stored) {
        m_pending.append(entry);
        scheduleRetry();
    }
    if (!stored || !m_pending.problem().isEmpty())
        updateStatus();
    return stored;
}

QList<QVariant> ReadingArchive::writeEntry(const PendingEntry& entry)
{
    QSqlDatabase db = m_session.database();
    if (!db.transaction())
        throw DatabaseError::of(EntryWriter::failureText(entry.kind), db.lastError());
    // Outside the try: its statements are freed after the rollback, not inside the failed transaction.
    std::optional<EntryWriter> writer;
    QList<QVariant> ids;
    try {
        writer.emplace(db);
        ids = writer->write(entry);
        if (!db.commit())
            throw DatabaseError::of(EntryWriter::failureText(entry.kind), db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
    return ids;
}

bool ReadingArchive::storeSlice(const QDeadlineTimer& deadline)
{
    QSqlDatabase db = m_session.database();
    const QString what = QStringLiteral("The readings were not stored");
    if (!db.transaction())
        throw DatabaseError::of(what, db.lastError());
    bool progressed = false;
    bool checking = m_checkStored;
    const bool waitsForDisk = m_session.driverName() != QLatin1String("QPSQL");
    bool durable = waitsForDisk;
    try {
        if (!waitsForDisk)
            setSynchronousCommit(db, false);
        if (!m_replayWriter)
            m_replayWriter.emplace(db);
        EntryWriter* writer = &*m_replayWriter;
        do {
            const QList<PendingEntry> entries = m_pending.read(SliceReplies);
            if (entries.isEmpty())
                break;
            progressed = true;
            // Readings of several replies go in together; the tables of cells and
            // alarms are apart from them, so the order that matters holds.
            QList<ModuleReading> unchecked;
            for (const PendingEntry& entry : entries) {
                if (!checking) {
                    if (entry.kind == PendingEntry::Kind::Readings)
                        unchecked += entry.readings;
                    else
                        writer->write(entry);
                    continue;
                }
                // The database holds a beginning of the queue, each entry whole or not at
                // all: once an entry is missing there, none after it can be there.
                bool written = false;
                writer->write(entry, true, &written);
                checking = !written;
            }
            writer->writeAll(unchecked);
        } while (!deadline.hasExpired());
        if (!durable &&
            (m_pending.allRead() || !m_sinceDurable.isValid() || m_sinceDurable.hasExpired(DurableEveryMs))) {
            // This commit waits for the disk, and with it every one before.
            setSynchronousCommit(db, true);
            durable = true;
        }
        if (!db.commit())
            throw DatabaseError::of(what, db.lastError());
    } catch (...) {
        db.rollback();
        m_replayWriter.reset();
        m_sinceDurable.invalidate();
        m_pending.rewind();
        throw;
    }
    if (durable) {
        const int before = m_pending.readingCount();
        m_pending.forgetRead();
        m_replayed += before - m_pending.readingCount();
        m_sinceDurable.start();
    }
    m_checkStored = checking;
    return progressed;
}

void ReadingArchive::setSynchronousCommit(QSqlDatabase& db, bool on)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SET LOCAL synchronous_commit TO %1").arg(on ? "ON" : "OFF")))
        throw DatabaseError::of(QStringLiteral("The readings were not stored"), query.lastError());
}

bool ReadingArchive::retryNow()
{
    const bool done = retryTurn();
    publish();
    return done;
}

bool ReadingArchive::retryTurn()
{
    m_retry.cancel();
    m_nextSlice.stop();
    if (!m_session.connected() || m_indexBuild.running())
        return false;
    const QDeadlineTimer deadline(SliceMs);
    bool stuck = false;
    try {
        const auto watched = m_session.watch(CallLimitMs);
        if (m_needsReconnect)
            reconnect();
        if (m_pending.count(deadline) && !m_pending.isEmpty()) {
            if (!m_replayReady) {
                // Stored before the table is first read: a new SQLite file has none yet,
                // one of an older version lacks columns.
                ReadingTableScripts::ensureSqliteTables(m_session.database());
                if (!m_serverUpgraded) {
                    ReadingTableScripts::upgradeServer(m_session.database());
                    m_serverUpgraded = true;
                }
                m_replayReady = true;
            }
            const bool progressed = storeSlice(deadline);
            stuck = !progressed && !m_pending.isEmpty();
        }
    } catch (const AppError& error) {
        // Whatever was stored in earlier slices stays stored; the rest waits for the next attempt,
        // from the last slice the database had on disk.
        m_pending.rewind();
        m_sinceDurable.invalidate();
        m_checkStored = true;
        m_replayReady = false;
        noteFailure(error.text());
        scheduleRetry();
        updateStatus();
        return false;
    }
    if (stuck) {
        // A line that can be neither read nor moved aside: the next attempt comes with the back-off.
        noteFailure(m_pending.problem());
        scheduleRetry();
        updateStatus();
        return false;
    }
    if (!m_pending.isEmpty()) {
        m_nextSlice.start(0);
        updateStatus();
        return true;
    }
    finishReplay();
    return true;
}

void ReadingArchive::reconnect()
{
    m_replayWriter.reset();
    m_session.reconnect();
    m_needsReconnect = false;
}

void ReadingArchive::noteReadFailure(const QString& text)
{
    m_readFailed = true;
    noteFailure(text);
    scheduleRetry();
    updateStatus();
    publish();
}

void ReadingArchive::finishReplay()
{
    m_replayWriter.reset();
    m_sinceDurable.invalidate();
    m_pending.settle();
    m_retry.reset();
    m_lastError.clear();
    m_readFailed = false;
    const int stored = m_replayed;
    m_replayed = 0;
    emit waitingStored();
    updateStatus(stored > 0 ? QStringLiteral("%1 waiting reading(s) stored in the database").arg(stored)
                            : QString());
}

void ReadingArchive::noteFailure(const QString& text)
{
    m_replayWriter.reset();
    m_lastError = text;
    // Whatever went wrong, the next attempt starts on a new connection.
    m_needsReconnect = true;
}

void ReadingArchive::scheduleRetry()
{
    // A finished index build retries by itself.
    if (!m_session.connected() || m_indexBuild.running())
        return;
    m_retry.schedule();
}

void ReadingArchive::updateStatus(const QString& news)
{
    QStringList parts;
    if (!news.isEmpty())
        parts << news;
    if (m_indexBuild.running())
        parts << QStringLiteral("Building the indexes of %1 (%2 of %3 done); sorting waits for them")
                     .arg(ReadingSchema::Table)
                     .arg(m_indexBuild.done())
                     .arg(m_indexBuild.total());
    const int waiting = m_pending.readingCount();
    const int inMemory = m_pending.memoryReadings();
    if (waiting > 0) {
        QString text = inMemory == 0
                           ? QStringLiteral("%1 reading(s) wait for the database, kept in %2")
                                 .arg(waiting)
                                 .arg(m_pending.path())
                           : QStringLiteral("%1 reading(s) wait for the database, %2 of them only in memory "
                                            "(at most %3 are kept there)")
                                 .arg(waiting)
                                 .arg(inMemory)
                                 .arg(PendingReadings::MemoryLimit);
        if (!m_lastError.isEmpty())
            text += QStringLiteral(": ") + m_lastError;
        parts << text;
    } else if (m_readFailed && !m_lastError.isEmpty()) {
        parts << m_lastError;
    }
    if (!m_pending.problem().isEmpty() && m_pending.problem() != m_lastError)
        parts << m_pending.problem();
    if (m_pending.lostReadings() > 0)
        parts << QStringLiteral("%1 reading(s) lost: more than %2 waited in memory")
                     .arg(m_pending.lostReadings())
                     .arg(PendingReadings::MemoryLimit);
    QString text = parts.join(QStringLiteral("; "));
    if (m_pending.damagedLines() > 0)
        text += QStringLiteral(" (%1 damaged line(s) of %2 could not be read; kept in %3)")
                    .arg(m_pending.damagedLines())
                    .arg(m_pending.path(), m_pending.damagedPath());
    text = text.trimmed();
    if (text != m_status) {
        m_status = text;
        emit statusChanged(text);
    }
    publish();
}

ArchiveState ReadingArchive::state() const
{
    ArchiveState state;
    state.waiting = m_pending.readingCount();
    state.inMemory = m_pending.memoryReadings();
    state.storing = m_nextSlice.isActive();
    state.retryScheduled = m_retry.scheduled();
    state.retryDelayMs = m_retry.delayMs();
    state.buildingIndexes = m_indexBuild.running();
    state.waitingFile = m_pending.path();
    state.status = m_status;
    return state;
}

void ReadingArchive::publish()
{
    const ArchiveState now = state();
    if (now == m_published)
        return;
    m_published = now;
    emit stateChanged(now);
}
