#include "DatabaseReadingStore.h"

#include "DateTimeText.h"
#include "ReadingTableSchema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {
constexpr int CreatedField = 1;
constexpr int UnitField = 2;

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
    : ReadingStore(parent), m_session(session), m_pending(session.programDir())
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

const QList<FieldDef>& DatabaseReadingStore::fields() const
{
    static const QList<FieldDef> list = {
        {"VAVAVURIR_ID", "", false, 0},
        {"CREATED", "Date", true, 0},
        {"UNIT", "Unit", false, TextWidth},
        {"VOLT", "Volt", false, TextWidth},
        {"VOLT_STATE", "Volt State", false, TextWidth},
        {"TEMP_STATE", "Temp. State", false, TextWidth},
        {"COULOMB", "Coulomb AH %", false, TextWidth},
        {"COULOMB_WH", "Coulomb WH %", false, TextWidth},
    };
    return list;
}

QString DatabaseReadingStore::orderClause(const QString& column, const QString& direction)
{
    return QStringLiteral(" ORDER BY ") + column + QLatin1Char(' ') + direction;
}

void DatabaseReadingStore::setOrderBy(const QString& clause)
{
    static const QRegularExpression form(QStringLiteral("^ ORDER BY ([A-Z_]+) (ASC|DESC)$"));
    const QRegularExpressionMatch match = form.match(clause);
    if (!match.hasMatch() || !ReadingPageQuery::columns().contains(match.captured(1)))
        throw AppError(QStringLiteral("Refused to sort by \"%1\": not a column of the readings table")
                           .arg(clause.trimmed()));
    m_orderBy = clause;
}

QStringList DatabaseReadingStore::tableStatements(const QString& kind)
{
    return ReadingTableSchema::statements(kind);
}

ReadingPageQuery DatabaseReadingStore::pageQuery() const
{
    static const QRegularExpression form(QStringLiteral("^ ORDER BY ([A-Z_]+) (ASC|DESC)$"));
    const QRegularExpressionMatch match = form.match(m_orderBy);
    ReadingPageQuery query;
    query.dialect = ReadingPageQuery::Dialect::forDriver(m_session.driverName());
    query.sortColumn = match.captured(1);
    query.descending = match.captured(2) == QLatin1String("DESC");
    query.sortHasNulls = m_sortHasNulls;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QVariant value = it.key() == CreatedField ? boundCreated(it.value()) : it.value();
        query.filters.append({ReadingPageQuery::columns()[it.key()], value});
    }
    return query;
}

QList<DatabaseReadingStore::Row> DatabaseReadingStore::readPage(const ReadingPageQuery& pq, bool afterLast)
{
    QSqlQuery query(m_session.database());
    exec(query, pq.page(PageSize, m_lastSortValue, m_lastId, afterLast),
         QStringLiteral("Cannot read the table VAVAVURIR"));
    const int sortField = int(ReadingPageQuery::columns().indexOf(pq.sortColumn));
    QList<Row> rows;
    rows.reserve(PageSize);
    while (query.next()) {
        Row row(ReadingPageQuery::columns().size());
        for (int i = 0; i < row.size(); ++i)
            row[i] = query.value(i);
        m_lastSortValue = row[sortField];
        m_lastId = row[0];
        if (row[CreatedField].typeId() == QMetaType::QString)
            row[CreatedField] = QDateTime::fromString(row[CreatedField].toString(), Qt::ISODateWithMs);
        rows.append(std::move(row));
    }
    if (query.lastError().isValid())
        throw queryError(QStringLiteral("Cannot read the table VAVAVURIR"), query.lastError());
    m_atEnd = rows.size() < PageSize;
    return rows;
}

QList<DatabaseReadingStore::Row> DatabaseReadingStore::readFirstPage()
{
    ReadingTableSchema::ensureSqlite(m_session.database());
    ReadingPageQuery pq = pageQuery();
    m_sortHasNulls = false;
    if (pq.sortColumn != QLatin1String(ReadingPageQuery::IdColumn)) {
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
    QList<Row> rows;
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

void DatabaseReadingStore::setFilters(const QMap<int, QVariant>& filters)
{
    const QMap<int, QVariant> before = m_filters;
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

QList<FilterValue> DatabaseReadingStore::distinctValues(int field, int limit) const
{
    if (!isOpen() || field < 0 || field >= fields().size())
        return {};
    const ReadingPageQuery pq = pageQuery();
    // Identifiers and times newest first: those are the ones looked for.
    const bool newestFirst = field <= CreatedField;
    QSqlQuery query(m_session.database());
    exec(
        query,
        pq.distinctValues(ReadingPageQuery::columns()[field], std::min(limit, FilterValueLimit), newestFirst),
        QStringLiteral("Cannot read the values of %1").arg(ReadingPageQuery::columns()[field]));
    QList<FilterValue> values;
    while (query.next()) {
        const QVariant raw = query.value(0);
        QString text = raw.toString();
        if (field == CreatedField) {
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

bool DatabaseReadingStore::matchesFilters(const Row& row) const
{
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QVariant& v = row[it.key()];
        if (it.key() == CreatedField ? v.toDateTime() != it.value().toDateTime()
                                     : v.toString() != it.value().toString())
            return false;
    }
    return true;
}

DatabaseReadingStore::Row DatabaseReadingStore::toRow(const UnitRecord& r) const
{
    return {QVariant(),
            r.created,
            r.unit.left(TextWidth),
            r.volt.left(TextWidth),
            r.voltState.left(TextWidth),
            r.tempState.left(TextWidth),
            r.coulomb.left(TextWidth),
            r.coulombWh.left(TextWidth)};
}

UnitRecord DatabaseReadingStore::toRecord(const Row& row) const
{
    return {row[2].toString(),
            row[3].toString(),
            row[4].toString(),
            row[5].toString(),
            row[6].toString(),
            row[7].toString(),
            row[CreatedField].toDateTime()};
}

void DatabaseReadingStore::storeRecord(const Row& values)
{
    storeRows({values});
}

void DatabaseReadingStore::appendReadings(const QList<UnitRecord>& records, const QStringList& idTexts)
{
    Q_UNUSED(idTexts); // the database assigns the identifiers
    if (records.isEmpty())
        return;
    if (!isOpen())
        throw AppError(closedError());
    QList<Row> rows;
    for (const UnitRecord& r : records)
        rows.append(toRow(r));
    storeRows(rows);
    for (qsizetype i = 0; i < rows.size(); ++i)
        emit afterPost();
}

void DatabaseReadingStore::storeRows(const QList<Row>& rows)
{
    PendingReadings::Reply reply;
    for (const Row& row : rows)
        reply.append(toRecord(row));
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
    QList<Row> shown;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        Row row = rows[i];
        row[0] = i < ids.size() ? ids[i] : QVariant();
        if (matchesFilters(row))
            shown.append(row);
    }
    prependRows(shown);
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
        QString insertedColumns;
        if (replay && !seen.prepare(QStringLiteral("SELECT 1 FROM VAVAVURIR WHERE CREATED = ? AND UNIT = ?")))
            throw queryError(what, seen.lastError());
        for (const UnitRecord& record : reply) {
            const Row row = toRow(record);
            if (replay) {
                seen.addBindValue(boundCreated(row[CreatedField]));
                seen.addBindValue(row[UnitField]);
                if (!seen.exec())
                    throw queryError(what, seen.lastError());
                const bool there = seen.next();
                seen.finish();
                if (there) {
                    ids.append(QVariant());
                    continue;
                }
            }
            // Only the columns that hold a value: the identifier is the database's.
            QStringList columns;
            QList<QVariant> bound;
            for (int i = 1; i < row.size(); ++i) {
                if (row[i].isNull())
                    continue;
                columns << ReadingPageQuery::columns()[i];
                bound << (i == CreatedField ? boundCreated(row[i]) : row[i]);
            }
            const QString columnText = columns.join(QStringLiteral(", "));
            if (columnText != insertedColumns) {
                QStringList marks(columns.size(), QStringLiteral("?"));
                if (!insert.prepare(QStringLiteral("INSERT INTO VAVAVURIR (") + columnText +
                                    QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                                    QLatin1Char(')') +
                                    (returning ? QStringLiteral(" RETURNING VAVAVURIR_ID") : QString())))
                    throw queryError(what, insert.lastError());
                insertedColumns = columnText;
            }
            for (const QVariant& v : bound)
                insert.addBindValue(v);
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
