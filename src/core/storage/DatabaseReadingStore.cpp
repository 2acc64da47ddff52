#include "DatabaseReadingStore.h"

#include "DateTimeText.h"
#include "ReadingTableScripts.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
QString driverText(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("the database gave no reason") : text;
}

DatabaseError queryError(const QString& what, const QSqlError& error)
{
    return DatabaseError(what + QStringLiteral(": ") + driverText(error));
}

void exec(QSqlQuery& query, const ReadingPageQuery::Sql& sql, const QString& what)
{
    query.setForwardOnly(true);
    if (!query.prepare(sql.text))
        throw queryError(what, query.lastError());
    for (const QVariant& v : sql.values)
        query.addBindValue(v);
    if (!query.exec())
        throw queryError(what, query.lastError());
}
} // namespace

DatabaseReadingStore::DatabaseReadingStore(DatabaseSession& session, QObject* parent)
    : ReadingStore(StoreKind::Database, parent), m_session(session), m_pending(session.programDir())
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &DatabaseReadingStore::retryNow);
    try {
        m_pending.load();
    } catch (const AppError& error) {
        m_lastError = error.text();
    }
    updateStatus();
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
        throw queryError(QStringLiteral("Cannot read the table VAVAVURIR"), query.lastError());
    m_atEnd = rows.size() < PageSize;
    return rows;
}

QList<StoredReading> DatabaseReadingStore::readFirstPage()
{
    ReadingTableScripts::ensureSqlite(m_session.database());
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
    if (!m_pending.isEmpty())
        retryNow();
    QList<StoredReading> rows;
    try {
        rows = readFirstPage();
    } catch (const DatabaseError&) {
        // The server may have restarted since the last statement: one new connection, then give up.
        m_session.reconnect();
        m_needsReconnect = false;
        rows = readFirstPage();
    }
    openWith(std::move(rows));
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
    // SQLite keeps the time as ISO text, which sorts and compares as time does.
    if (m_session.driverName() == QLatin1String("QSQLITE") && !created.isNull())
        return created.toDateTime().toString(Qt::ISODateWithMs);
    return created;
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
    bool stored = false;
    // Behind readings that wait, a new one waits too: the order is kept.
    if (m_pending.isEmpty()) {
        try {
            ids = writeReply(reply, false);
            stored = true;
        } catch (const AppError& error) {
            noteFailure(error.text());
        }
    }
    if (!stored) {
        m_pending.append(reply);
        scheduleRetry();
        updateStatus();
    }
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

QList<QVariant> DatabaseReadingStore::writeReply(const PendingReadings::Reply& reply, bool replay)
{
    QSqlDatabase db = m_session.database();
    const bool returning = db.driverName() == QLatin1String("QPSQL");
    const QString what = QStringLiteral("The readings were not stored");
    if (!db.transaction())
        throw queryError(what, db.lastError());
    QList<QVariant> ids;
    // Outside the try: their statements are freed after the rollback, not inside the failed transaction.
    QSqlQuery insert(db);
    QSqlQuery seen(db);
    try {
        const QString table = ReadingSchema::Table;
        const QString created = ReadingSchema::sqlName(ReadingColumn::Created);
        if (replay && !seen.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 = ?")
                                        .arg(table, created, ReadingSchema::sqlName(ReadingColumn::Unit))))
            throw queryError(what, seen.lastError());
        // Every column but the identifier, which is the database's.
        QStringList columns;
        for (const ReadingColumnDef& def : ReadingSchema::columns()) {
            if (def.type != ReadingColumnDef::Type::Identifier)
                columns << def.sqlName;
        }
        const QStringList marks(columns.size(), QStringLiteral("?"));
        if (!insert.prepare(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))) +
                (returning ? QStringLiteral(" RETURNING ") + ReadingSchema::sqlName(ReadingColumn::Id)
                           : QString())))
            throw queryError(what, insert.lastError());
        for (const UnitRecord& waiting : reply) {
            const UnitRecord record = ReadingSchema::cut(waiting, StoreKind::Database);
            const QVariant boundTime = boundCreated(record.created);
            if (replay) {
                seen.addBindValue(boundTime);
                seen.addBindValue(record.unit);
                if (!seen.exec())
                    throw queryError(what, seen.lastError());
                const bool there = seen.next();
                seen.finish();
                if (there) {
                    ids.append(QVariant());
                    continue;
                }
            }
            for (const ReadingColumnDef& def : ReadingSchema::columns()) {
                if (def.type == ReadingColumnDef::Type::DateTime)
                    insert.addBindValue(boundTime);
                else if (def.type == ReadingColumnDef::Type::Text)
                    insert.addBindValue(record.*def.text);
            }
            if (!insert.exec())
                throw queryError(what, insert.lastError());
            ids.append(returning ? (insert.next() ? insert.value(0) : QVariant()) : insert.lastInsertId());
            insert.finish();
        }
        if (!db.commit())
            throw queryError(what, db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
    return ids;
}

bool DatabaseReadingStore::retryNow()
{
    m_retry.stop();
    if (!m_session.connected())
        return false;
    const int waiting = m_pending.readingCount();
    try {
        if (m_needsReconnect) {
            m_session.reconnect();
            m_needsReconnect = false;
        }
        while (!m_pending.isEmpty()) {
            writeReply(m_pending.first(), true);
            m_pending.removeFirst();
        }
    } catch (const AppError& error) {
        noteFailure(error.text());
        scheduleRetry();
        updateStatus();
        return false;
    }
    m_retryDelay = FirstRetryMs;
    m_lastError.clear();
    m_fetchFailed = false;
    updateStatus();
    if (waiting > 0) {
        m_status = QStringLiteral("%1 waiting reading(s) stored in the database").arg(waiting);
        emit statusChanged(m_status);
    }
    return true;
}

void DatabaseReadingStore::noteFailure(const QString& text)
{
    m_lastError = text;
    // Whatever went wrong, the next attempt starts on a new connection.
    m_needsReconnect = true;
}

void DatabaseReadingStore::scheduleRetry()
{
    if (m_retry.isActive() || !m_session.connected())
        return;
    m_retry.start(m_retryDelay);
    m_retryDelay = std::min(m_retryDelay * 2, LongestRetryMs);
}

void DatabaseReadingStore::updateStatus()
{
    QString text;
    const int waiting = m_pending.readingCount();
    if (waiting > 0) {
        text = QStringLiteral("%1 reading(s) wait for the database, kept in %2")
                   .arg(waiting)
                   .arg(m_pending.path());
        if (!m_lastError.isEmpty())
            text += QStringLiteral(": ") + m_lastError;
    } else if (m_fetchFailed && !m_lastError.isEmpty()) {
        text = m_lastError;
    }
    if (m_pending.damagedLines() > 0)
        text += QStringLiteral(" (%1 damaged line(s) of %2 could not be read)")
                    .arg(m_pending.damagedLines())
                    .arg(m_pending.path());
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged(text);
}
