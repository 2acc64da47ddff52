#include "DatabaseReadingStore.h"

#include "ground/DateTimeText.h"
#include "ReadingTableScripts.h"
#include "ReadingWriter.h"
#include "core/records/CellTable.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace {
void exec(QSqlQuery& query, const ReadingPageQuery::Sql& sql, const QString& what)
{
    query.setForwardOnly(true);
    if (!query.prepare(sql.text))
        throw DatabaseError::of(what, query.lastError());
    for (const QVariant& v : sql.values)
        query.addBindValue(v);
    if (!query.exec())
        throw DatabaseError::of(what, query.lastError());
}
} // namespace

DatabaseReadingStore::DatabaseReadingStore(DatabaseSession& session, QObject* parent)
    : ReadingStore(StoreKind::Database, parent), m_session(session), m_pending(session.programDir())
{
    // The waiting file is not looked at here: it costs nothing until the store is used.
    connect(&m_retry, &RetryBackoff::due, this, &DatabaseReadingStore::retryNow);
    m_nextSlice.setSingleShot(true);
    connect(&m_nextSlice, &QTimer::timeout, this, &DatabaseReadingStore::retryNow);
    connect(&m_indexBuild, &SqliteIndexBuild::progress, this, [this] { updateStatus(); });
    connect(&m_indexBuild, &SqliteIndexBuild::finished, this, &DatabaseReadingStore::onIndexesBuilt);
}

void DatabaseReadingStore::prepareTables()
{
    QSqlDatabase db = m_session.database();
    if (db.driverName() != QLatin1String("QSQLITE"))
        return;
    ReadingTableScripts::ensureSqliteTables(db);
    if (m_indexBuild.running())
        return;
    const QStringList missing = SqliteIndexBuild::missing(db, ReadingTableScripts::statements(QStringLiteral("sqlite")));
    if (missing.isEmpty())
        return;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const bool large = query.exec(QStringLiteral("SELECT MAX(%1) FROM %2")
                                      .arg(ReadingSchema::sqlName(ReadingColumn::Id), ReadingSchema::Table)) &&
                       query.next() && query.value(0).toLongLong() > BackgroundIndexRows;
    query.finish();
    if (!large) {
        ReadingTableScripts::ensureSqlite(db);
        return;
    }
    m_indexBuild.start(db.databaseName(), missing);
}

void DatabaseReadingStore::onIndexesBuilt(const QString& error)
{
    updateStatus(error.isEmpty()
                     ? QStringLiteral("The indexes of %1 are built").arg(ReadingSchema::Table)
                     : QStringLiteral("The indexes of %1 could not be built: %2").arg(ReadingSchema::Table, error));
    if (m_orderAfterIndexes && isOpen()) {
        const ReadingOrder order = *m_orderAfterIndexes;
        m_orderAfterIndexes.reset();
        close();
        m_order = order;
        try {
            open();
        } catch (const AppError& failure) {
            m_fetchFailed = true;
            noteFailure(failure.text());
            scheduleRetry();
            updateStatus();
        }
    }
    m_orderAfterIndexes.reset();
    if (!m_pending.isEmpty())
        retryNow();
    emit indexesBuilt();
}

QStringList DatabaseReadingStore::tableStatements(const QString& kind)
{
    return ReadingTableScripts::statements(kind);
}

ReadingPageQuery DatabaseReadingStore::pageQuery() const
{
    ReadingPageQuery query;
    query.dialect = ReadingPageQuery::Dialect::forDriver(m_session.driverName());
    query.order = m_order;
    query.sortHasNulls = m_sortHasNulls;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QVariant value = it.key() == ReadingColumn::Created ? boundCreated(it.value()) : it.value();
        query.filters.append({it.key(), value});
    }
    return query;
}

QList<StoredReading> DatabaseReadingStore::readPage(const ReadingPageQuery& pq, bool afterLast)
{
    QSqlQuery query(m_session.database());
    exec(query, pq.page(PageSize, m_lastSortValue, m_lastId, afterLast),
         QStringLiteral("Cannot read the table VAVAVURIR"));
    const int sortPosition = ReadingSchema::position(pq.order.column);
    QList<StoredReading> rows;
    rows.reserve(PageSize);
    while (query.next()) {
        StoredReading row;
        for (const ReadingColumnDef& def : ReadingSchema::columns()) {
            const QVariant value = query.value(ReadingSchema::position(def.column));
            switch (def.type) {
            case ReadingColumnDef::Type::Identifier:
                row.id = value;
                break;
            case ReadingColumnDef::Type::DateTime:
                // SQLite keeps the time as ISO text.
                row.reading.created = value.typeId() == QMetaType::QString
                                          ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs)
                                          : value.toDateTime();
                break;
            case ReadingColumnDef::Type::Text:
                row.reading.*def.text = value.toString();
                break;
            }
        }
        m_lastSortValue = query.value(sortPosition);
        m_lastId = row.id;
        rows.append(std::move(row));
    }
    if (query.lastError().isValid())
        throw DatabaseError::of(QStringLiteral("Cannot read the table VAVAVURIR"), query.lastError());
    m_atEnd = rows.size() < PageSize;
    return rows;
}

QList<StoredReading> DatabaseReadingStore::readFirstPage()
{
    prepareTables();
    // Sorting a large table without its index would hold the window: the order waits.
    if (m_indexBuild.running() && m_order.column != ReadingColumn::Id) {
        m_orderAfterIndexes = m_order;
        m_order = ReadingOrder::newestFirst();
    }
    ReadingPageQuery pq = pageQuery();
    m_sortHasNulls = false;
    if (pq.order.column != ReadingColumn::Id) {
        QSqlQuery probe(m_session.database());
        exec(probe, pq.nullProbe(), QStringLiteral("Cannot read the table VAVAVURIR"));
        m_sortHasNulls = probe.next();
        pq.sortHasNulls = m_sortHasNulls;
    }
    m_lastSortValue = QVariant();
    m_lastId = QVariant();
    m_fetchFailed = false;
    return readPage(pq, false);
}

void DatabaseReadingStore::open()
{
    if (isOpen())
        return;
    if (!m_session.connected())
        throw DatabaseError(QStringLiteral("Not logged on"));
    // What waits is stored first, as far as one slice goes; the rest follows on the event loop.
    if (!m_pending.isEmpty())
        retryNow();
    else
        updateStatus(); // a waiting file that cannot be used is said at once
    QList<StoredReading> rows;
    try {
        rows = readFirstPage();
    } catch (const DatabaseError&) {
        // The server may have restarted since the last statement: one new connection, then give up.
        reconnect();
        m_needsReconnect = false;
        rows = readFirstPage();
    }
    openWith(std::move(rows));
    m_refreshWhenStored = !m_pending.isEmpty();
}

bool DatabaseReadingStore::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && isOpen() && !resetting() && !m_atEnd && !m_fetchFailed;
}

void DatabaseReadingStore::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        appendLoadedRows(readPage(pageQuery(), true));
    } catch (const AppError& error) {
        // Asked for by the view while scrolling: no box; the retry reads on.
        m_fetchFailed = true;
        noteFailure(error.text());
        scheduleRetry();
        updateStatus();
    }
}

void DatabaseReadingStore::setFilters(const QMap<ReadingColumn, QVariant>& filters)
{
    const QMap<ReadingColumn, QVariant> before = m_filters;
    m_filters = filters;
    if (!isOpen())
        return;
    try {
        openWith(readFirstPage());
        m_refreshWhenStored = !m_pending.isEmpty();
    } catch (...) {
        m_filters = before;
        throw;
    }
}

QList<FilterValue> DatabaseReadingStore::distinctValues(ReadingColumn column, int limit) const
{
    if (!isOpen())
        return {};
    const ReadingPageQuery pq = pageQuery();
    // Identifiers and times newest first: those are the ones looked for.
    const bool newestFirst = ReadingSchema::column(column).type != ReadingColumnDef::Type::Text;
    QSqlQuery query(m_session.database());
    exec(query, pq.distinctValues(column, std::min(limit, FilterValueLimit), newestFirst),
         QStringLiteral("Cannot read the values of %1").arg(ReadingSchema::sqlName(column)));
    QList<FilterValue> values;
    while (query.next()) {
        const QVariant raw = query.value(0);
        QString text = raw.toString();
        if (column == ReadingColumn::Created) {
            const QDateTime t = raw.typeId() == QMetaType::QString
                                    ? QDateTime::fromString(raw.toString(), Qt::ISODateWithMs)
                                    : raw.toDateTime();
            text = formatCreated(t);
            values.append({text, t});
        } else {
            values.append({text, raw});
        }
    }
    return values;
}

QVariant DatabaseReadingStore::boundCreated(const QVariant& created) const
{
    return ReadingWriter::boundTime(m_session.driverName(), created);
}

bool DatabaseReadingStore::matchesFilters(const StoredReading& reading) const
{
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QVariant v = valueOf(reading, it.key());
        if (it.key() == ReadingColumn::Created ? v.toDateTime() != it.value().toDateTime()
                                               : v.toString() != it.value().toString())
            return false;
    }
    return true;
}

void DatabaseReadingStore::appendReadings(const QList<UnitRecord>& readings)
{
    if (readings.isEmpty())
        return;
    if (!isOpen())
        throw AppError(closedError());
    PendingReadings::Reply reply;
    for (const UnitRecord& reading : readings)
        reply.append(ReadingSchema::cut(reading, StoreKind::Database));
    QList<QVariant> ids;
    store(reply, &ids);
    // At the top, newest first, as the default order shows them.
    QList<StoredReading> shown;
    for (qsizetype i = reply.size() - 1; i >= 0; --i) {
        const StoredReading row{i < ids.size() ? ids[i] : QVariant(), reply[i]};
        if (matchesFilters(row))
            shown.append(row);
    }
    prependRows(shown);
    for (qsizetype i = 0; i < reply.size(); ++i)
        emit readingAdded();
}

void DatabaseReadingStore::appendCells(const CellTable& table, const QDateTime& readAt)
{
    if (!isOpen() || table.readings.isEmpty())
        return;
    CellTableRecord record{readAt, {}};
    for (const CellReading& cell : table.readings)
        record.cells.append(CellSchema::cut(cell));
    store(PendingEntry::cellTable(record));
}

void DatabaseReadingStore::alarmRaised(const Alarm& alarm)
{
    if (isOpen())
        store(PendingEntry::alarmChange(PendingEntry::Kind::AlarmRaised, alarm));
}

void DatabaseReadingStore::alarmCleared(const Alarm& alarm)
{
    if (isOpen())
        store(PendingEntry::alarmChange(PendingEntry::Kind::AlarmCleared, alarm));
}

bool DatabaseReadingStore::store(const PendingEntry& entry, QList<QVariant>* ids)
{
    bool stored = false;
    // Behind what waits, a new entry waits too: the order is kept. While
    // indexes are built the file is locked for writing: the entry waits then.
    if (m_pending.isEmpty() && !m_indexBuild.running()) {
        try {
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

QList<QVariant> DatabaseReadingStore::writeEntry(const PendingEntry& entry)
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

bool DatabaseReadingStore::storeSlice(const QDeadlineTimer& deadline)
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
            QList<UnitRecord> unchecked;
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
        if (!durable && (m_pending.allRead() || !m_sinceDurable.isValid() ||
                         m_sinceDurable.hasExpired(DurableEveryMs))) {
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

void DatabaseReadingStore::setSynchronousCommit(QSqlDatabase& db, bool on)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SET LOCAL synchronous_commit TO %1").arg(on ? "ON" : "OFF")))
        throw DatabaseError::of(QStringLiteral("The readings were not stored"), query.lastError());
}

bool DatabaseReadingStore::retryNow()
{
    m_retry.cancel();
    m_nextSlice.stop();
    if (!m_session.connected() || m_indexBuild.running())
        return false;
    const QDeadlineTimer deadline(SliceMs);
    bool stuck = false;
    try {
        if (m_needsReconnect) {
            reconnect();
            m_needsReconnect = false;
        }
        if (m_pending.count(deadline) && !m_pending.isEmpty()) {
            if (!m_replayReady) {
                // Stored before the table is first read: a new SQLite file has none yet.
                ReadingTableScripts::ensureSqliteTables(m_session.database());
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

void DatabaseReadingStore::reconnect()
{
    m_replayWriter.reset();
    m_session.reconnect();
}

void DatabaseReadingStore::finishReplay()
{
    m_replayWriter.reset();
    m_sinceDurable.invalidate();
    m_pending.settle();
    m_retry.reset();
    m_lastError.clear();
    m_fetchFailed = false;
    const int stored = m_replayed;
    m_replayed = 0;
    if (m_refreshWhenStored && isOpen()) {
        // They waited when the table was read, so they are not on show: read it again.
        try {
            openWith(readFirstPage());
        } catch (const AppError& error) {
            m_fetchFailed = true;
            noteFailure(error.text());
            scheduleRetry();
        }
    }
    m_refreshWhenStored = false;
    updateStatus(stored > 0 ? QStringLiteral("%1 waiting reading(s) stored in the database").arg(stored)
                            : QString());
}

void DatabaseReadingStore::noteFailure(const QString& text)
{
    m_replayWriter.reset();
    m_lastError = text;
    // Whatever went wrong, the next attempt starts on a new connection.
    m_needsReconnect = true;
}

void DatabaseReadingStore::scheduleRetry()
{
    // A finished index build retries by itself.
    if (!m_session.connected() || m_indexBuild.running())
        return;
    m_retry.schedule();
}

void DatabaseReadingStore::updateStatus(const QString& news)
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
    } else if (m_fetchFailed && !m_lastError.isEmpty()) {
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
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged(text);
}
