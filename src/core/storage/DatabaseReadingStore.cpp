/*
 * Feeds the grid from two sources: pages read from the table, and replies shown before the table
 * holds them. Reading a first page resets the cursor (m_lastSortValue, m_lastId), and a later page
 * goes on after the row it names. A reply is put at the top and listed in m_handed; the archive's
 * report of it then takes the oldest entry off and fills in the identifiers. Signals from the
 * archive also start new reads, once waiting replies are stored or a postponed order has its
 * indexes. The flags m_refreshWhenStored, m_readerBroken and m_readFailed carry that need from one
 * call to the next.
 */
#include "DatabaseReadingStore.h"

#include "ReadingTableScripts.h"
#include "ReadingWriter.h"
#include "ground/DateTimeText.h"

#include <QScopeGuard>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Values are bound by position, so sql.values must stand in the order of the placeholders in
// sql.text. A failure to prepare or to run ends in a DatabaseError that begins with `what`.
void exec(QSqlQuery& query, const ReadingPageQuery::Sql& sql, const QString& what)
{
    // Has to be set before the query runs. The callers only step ahead with next(), so the driver
    // need not keep rows already passed.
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
    : ReadingStore(StoreKind::Database, parent), m_ownArchive(std::make_unique<ArchiveHost>(session)),
      m_archive(*m_ownArchive), m_session(session)
{
    followArchive();
}

// Reader and archive share one session here, which is why reconnectReader() leaves the new
// connection to the archive in this case.
DatabaseReadingStore::DatabaseReadingStore(ReadingArchive& archive, QObject* parent)
    : ReadingStore(StoreKind::Database, parent), m_ownArchive(std::make_unique<ArchiveHost>(archive)),
      m_archive(*m_ownArchive), m_session(archive.session())
{
    followArchive();
}

DatabaseReadingStore::DatabaseReadingStore(ArchiveHost& archive, DatabaseSession& reader, QObject* parent)
    : ReadingStore(StoreKind::Database, parent), m_archive(archive), m_session(reader)
{
    followArchive();
}

// Called by each constructor once m_archive is bound. Without these connections shown replies
// would keep empty identifiers and a failed read would not be tried again.
void DatabaseReadingStore::followArchive()
{
    connect(&m_archive, &ArchiveHost::statusChanged, this, &DatabaseReadingStore::statusChanged);
    connect(&m_archive, &ArchiveHost::readingsArchived, this, &DatabaseReadingStore::showArchived);
    connect(&m_archive, &ArchiveHost::waitingStored, this, &DatabaseReadingStore::onWaitingStored);
    connect(&m_archive, &ArchiveHost::indexesBuilt, this, &DatabaseReadingStore::onIndexesBuilt);
    // What waits now is not on show once read again: it is read once stored.
    connect(&m_archive, &ArchiveHost::stateChanged, this, [this](const ArchiveState& state) {
        if (state.waiting > 0)
            m_refreshWhenStored = true;
    });
}

void DatabaseReadingStore::reconnectReader()
{
    if (ReadingArchive* shared = m_archive.sameThreadArchive())
        shared->reconnect(); // the archive's statements go with the old connection
    else
        m_session.reconnect();
}

// Collects the settings that choose and order the rows. First page, later pages, stack list and
// filter values are all built from it, so they agree on stack and filters.
ReadingPageQuery DatabaseReadingStore::pageQuery() const
{
    ReadingPageQuery query;
    query.dialect = ReadingPageQuery::Dialect::forDriver(m_session.driverName());
    query.order = m_order;
    query.sortHasNulls = m_sortHasNulls;
    query.stack = m_stack;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        // The time is compared inside the database, so it is bound in the form the writer uses for
        // this driver.
        const QVariant value = it.key() == ReadingColumn::Created ? boundCreated(it.value()) : it.value();
        query.filters.append({it.key(), value});
    }
    return query;
}

// With `afterLast` the page goes on behind the row that m_lastSortValue and m_lastId name, and
// each row read moves that cursor on. No offset is counted, so rows added at the top in the
// meantime do not shift the next page.
QList<StoredReading> DatabaseReadingStore::readPage(const ReadingPageQuery& pq, bool afterLast)
{
    const auto watched = m_session.watch(ReadLimitMs);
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
        // The stack is selected behind the schema's columns, so its index equals their count.
        row.reading.stack = query.value(ReadingSchema::ColumnCount).toString();
        // The raw database value is kept, not the converted one, because it is bound again as the
        // start of the next page.
        m_lastSortValue = query.value(sortPosition);
        m_lastId = row.id;
        rows.append(std::move(row));
    }
    // next() returns false both at the end and on an error; without this check a read cut short
    // would pass for the last page.
    if (query.lastError().isValid())
        throw DatabaseError::of(QStringLiteral("Cannot read the table VAVAVURIR"), query.lastError());
    // A short page marks the end. With 600 rows the pages hold 256, 256 and 88, and the third sets
    // the flag; with 512 rows a third, empty page does.
    m_atEnd = rows.size() < PageSize;
    return rows;
}

// Starts the reading over: settles the order, looks for nulls in the sort column, clears the
// cursor and reads without a starting row. It returns the rows without showing them, which is left
// to the caller's openWith().
QList<StoredReading> DatabaseReadingStore::readFirstPage()
{
    // Sorting a large table without its index would hold the window: the order waits.
    if (m_archive.state().buildingIndexes && m_order.column != ReadingColumn::Id) {
        m_orderAfterIndexes = m_order;
        m_order = ReadingOrder::newestFirst();
    }
    ReadingPageQuery pq = pageQuery();
    m_sortHasNulls = false;
    if (pq.order.column != ReadingColumn::Id) {
        const auto watched = m_session.watch(ReadLimitMs);
        QSqlQuery probe(m_session.database());
        exec(probe, pq.nullProbe(), QStringLiteral("Cannot read the table VAVAVURIR"));
        // One row from the probe is enough to know that the sort column holds nulls. The answer is
        // kept in the member because later pages must be built with the same assumption as the
        // first.
        m_sortHasNulls = probe.next();
        pq.sortHasNulls = m_sortHasNulls;
    }
    m_lastSortValue = QVariant();
    m_lastId = QVariant();
    QList<StoredReading> rows = readPage(pq, false);
    m_readFailed = false;
    if (ReadingArchive* shared = m_archive.sameThreadArchive())
        shared->clearReadFailure();
    forgetShownHanded();
    return rows;
}

// The entries stay in the list with no rows. The archive's report must still find them, or
// showArchived() would take the reply for someone else's and add it a second time.
void DatabaseReadingStore::forgetShownHanded()
{
    // The table as read holds them, or they wait and are read once stored.
    for (Handed& handed : m_handed)
        handed.shown = 0;
}

void DatabaseReadingStore::readStacks()
{
    const auto watched = m_session.watch(ReadLimitMs);
    QSqlQuery query(m_session.database());
    exec(query, pageQuery().stacks(StackLimit), QStringLiteral("Cannot read the stacks of VAVAVURIR"));
    QStringList found;
    while (query.next())
        found << query.value(0).toString();
    // An unchanged list sends no signal, so listeners are not made to rebuild their choice at
    // every open.
    if (found == m_stacks)
        return;
    m_stacks = found;
    emit stacksChanged();
}

// A closed store only takes the value, which the next open() reads with. On an open one the new
// value must be in place before the read, since pageQuery() takes it from the member; any
// exception puts the old one back and goes on to the caller.
template <typename T> void DatabaseReadingStore::readAgainWith(T& setting, const T& value)
{
    const T before = setting;
    setting = value;
    if (!isOpen())
        return;
    try {
        openWith(readFirstPage());
        m_refreshWhenStored = m_archive.state().waiting > 0;
    } catch (...) {
        setting = before;
        throw;
    }
}

void DatabaseReadingStore::setStack(const std::optional<QString>& stack)
{
    if (stack != m_stack)
        readAgainWith(m_stack, stack);
}

// The order matters: tables of a new SQLite file, the archive's logon, the archive itself, then
// the stacks and the first page. openWith() comes last, so a failure on the way leaves no rows
// handed over.
void DatabaseReadingStore::open()
{
    if (isOpen())
        return;
    // The archive logs on with this session's values, so the session has to be logged on before.
    // On another thread the archive may not have made a new file's tables by the time the first
    // page is read, hence they are made here.
    if (m_archive.onOwnThread()) {
        if (!m_session.connected())
            throw DatabaseError(QStringLiteral("Not logged on"));
        try {
            // A new file's tables, before they are read; the archive adds what else it lacks.
            ReadingTableScripts::ensureSqliteTables(m_session.database());
        } catch (const DatabaseError& error) {
            throw DatabaseError(namedFailure(error.text()));
        }
        m_archive.logOn(m_session.logonValues(), ClientInfo);
    }
    QList<StoredReading> rows;
    try {
        // The archive stores what waits first and makes the tables of a new file.
        m_archive.open();
        try {
            readStacks();
            rows = readFirstPage();
        } catch (const DatabaseError&) {
            // The server may have restarted since the last statement: one new connection, then give up.
            reconnectReader();
            // Both reads are repeated, as the failure may have come from either. A second failure
            // falls to the outer handler, which closes the archive again.
            readStacks();
            rows = readFirstPage();
        }
    } catch (const DatabaseError& error) {
        m_archive.close();
        throw DatabaseError(namedFailure(error.text()));
    } catch (...) {
        m_archive.close();
        throw;
    }
    openWith(std::move(rows));
    // On its own thread the archive has not looked at its file yet: what it stores is read again.
    m_refreshWhenStored = m_archive.onOwnThread() || m_archive.state().waiting > 0;
}

QString DatabaseReadingStore::namedFailure(const QString& text) const
{
    // An SQLite file is named, so that whoever reads it knows which one to repair or move away.
    if (m_session.driverName() != QLatin1String("QSQLITE"))
        return text;
    return QStringLiteral("The database file %1 cannot be used: %2")
        .arg(QDir::toNativeSeparators(m_session.database().databaseName()), text);
}

// Entries in m_handed outlive the closing. A report that arrives later removes its entry and
// touches no row.
void DatabaseReadingStore::close()
{
    ReadingStore::close();
    m_archive.close();
    forgetShownHanded();
}

// The store must be closed first, because open() returns at once on an open one. If opening fails,
// the new order stays set and the next open() uses it.
void DatabaseReadingStore::sort(const ReadingOrder& order)
{
    close();
    setOrder(order);
    open();
}

// m_readFailed keeps a scrolling view from repeating a failed read over and over; a successful
// first page or the archive's waitingStored signal clears it.
bool DatabaseReadingStore::canFetchMore() const
{
    return isOpen() && !resetting() && !m_atEnd && !m_readFailed;
}

void DatabaseReadingStore::fetchMore()
{
    if (!canFetchMore())
        return;
    try {
        appendLoadedRows(readPage(pageQuery(), true));
    } catch (const AppError& error) {
        // Asked for by the view while scrolling: no box; the retry reads on.
        noteReadFailure(error.text());
    }
}

// The two flags do different work: m_readFailed stops further pages now, while m_readerBroken
// makes onWaitingStored() read again even if no reply was waiting.
void DatabaseReadingStore::noteReadFailure(const QString& text)
{
    m_readFailed = true;
    m_readerBroken = true;
    m_archive.noteReadFailure(text);
}

void DatabaseReadingStore::setFilters(const QMap<ReadingColumn, QVariant>& filters)
{
    readAgainWith(m_filters, filters);
}

// Returns at most FilterValueLimit values whatever the caller asks: a limit of 1000 gives 500, a
// limit of 50 stays 50. A closed store gives an empty list.
QList<FilterValue> DatabaseReadingStore::distinctValues(ReadingColumn column, int limit) const
{
    if (!isOpen())
        return {};
    const ReadingPageQuery pq = pageQuery();
    // Identifiers and times newest first: those are the ones looked for.
    const bool newestFirst = ReadingSchema::column(column).type != ReadingColumnDef::Type::Text;
    const auto watched = m_session.watch(ReadLimitMs);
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
            // The label is formatted text, but the value stays a QDateTime, which is what
            // matchesFilters() compares.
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

// Applies stack and filters in memory to rows that did not come through a query. It has to agree
// with the SQL conditions, or a reply would show now and vanish at the next read. Times are
// compared as times, other columns as text.
bool DatabaseReadingStore::matchesFilters(const StoredReading& reading) const
{
    if (m_stack && reading.reading.stack != *m_stack)
        return false;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QVariant v = valueOf(reading, it.key());
        if (it.key() == ReadingColumn::Created ? v.toDateTime() != it.value().toDateTime()
                                               : v.toString() != it.value().toString())
            return false;
    }
    return true;
}

// Rows are put on show and the entry is listed before the archive is called, because a report sent
// during that call is matched against m_handed. If the archive throws, entry and rows are taken
// back.
void DatabaseReadingStore::appendReadings(const QList<ModuleReading>& readings)
{
    if (readings.isEmpty())
        return;
    if (!isOpen())
        throw AppError(closedError());
    // Shown at once, as the table will keep them; the identifiers follow.
    Handed handed;
    QList<StoredReading> shown;
    for (const ModuleReading& reading : readings) {
        // Cut as for the database, so the row on show has the form the table keeps and the later
        // comparison in showArchived() can match.
        handed.readings.append(ReadingSchema::cut(reading, StoreKind::Database));
        const StoredReading row{QVariant(), handed.readings.last()};
        // Prepending turns the order round: readings A, B, C stand as C, B, A, the newest on top.
        if (matchesFilters(row))
            shown.prepend(row);
    }
    handed.shown = int(shown.size());
    prependRows(shown);
    m_handed.append(handed);
    try {
        m_archive.appendReadings(readings);
    } catch (...) {
        m_handed.removeLast();
        removeTopRows(handed.shown);
        throw;
    }
    // Last: an error of a receiver reaches the caller, and the reply stays kept.
    for (qsizetype i = 0; i < readings.size(); ++i)
        emit readingAdded();
}

// Only the oldest entry of m_handed is compared, which relies on reports coming in the order the
// replies were handed over. Creation time, module text and voltage of every reading must agree;
// otherwise the readings count as someone else's and are added at the top.
void DatabaseReadingStore::showArchived(const QList<StoredReading>& readings)
{
    const auto same = [&readings](const QList<ModuleReading>& handed) {
        if (handed.size() != readings.size())
            return false;
        for (qsizetype i = 0; i < handed.size(); ++i) {
            const ModuleReading& a = handed[i];
            const ModuleReading& b = readings[i].reading;
            if (a.created != b.created || a.moduleText != b.moduleText || a.volt != b.volt)
                return false;
        }
        return true;
    };
    // Last: a listener may read the table again, these readings with it.
    const auto noteStacks = qScopeGuard([this, newStack = isOpen() && noteStacksOf(readings)] {
        // The stack list has already grown, since the capture ran noteStacksOf() when the guard
        // was made; only the signal waits for the end of the scope.
        if (newStack)
            emit stacksChanged();
    });
    if (!m_handed.isEmpty() && same(m_handed.first().readings)) {
        const Handed handed = m_handed.takeFirst();
        // With no rows of its own on show the reply needs no identifiers, but its entry had to go
        // so that the next report meets the right one.
        if (!isOpen() || handed.shown == 0)
            return;
        // Its rows stand below those of the replies handed after it, newest first.
        int row = 0;
        // If the reply now stored was followed by two others showing 3 and 2 rows, its own rows
        // start at row 5.
        for (const Handed& later : m_handed)
            row += later.shown;
        for (auto it = readings.crbegin(); it != readings.crend(); ++it) {
            if (!matchesFilters(*it))
                continue;
            // No identifier means the reading is not in the table yet, so the page is read again
            // once it is stored.
            if (it->id.isNull())
                m_refreshWhenStored = true;
            else
                setRowId(row, it->id);
            // Counts matching readings only, as the others were given no row. The filters are
            // still those of the insertion, because reading again sets `shown` to 0.
            ++row;
        }
        return;
    }
    // Given to the archive by someone else.
    if (!isOpen())
        return;
    QList<StoredReading> shown;
    for (auto it = readings.crbegin(); it != readings.crend(); ++it) {
        if (matchesFilters(*it))
            shown.append(*it);
    }
    prependRows(shown);
    for (qsizetype i = 0; i < readings.size(); ++i)
        emit readingAdded();
}

// Changes the list without a signal, so the caller decides when listeners hear of it.
bool DatabaseReadingStore::noteStacksOf(const QList<StoredReading>& readings)
{
    bool grown = false;
    for (const StoredReading& stored : readings) {
        if (!m_stacks.contains(stored.reading.stack)) {
            m_stacks.append(stored.reading.stack);
            grown = true;
        }
    }
    if (grown)
        m_stacks.sort();
    return grown;
}

void DatabaseReadingStore::onIndexesBuilt()
{
    if (m_orderAfterIndexes && isOpen()) {
        const ReadingOrder order = *m_orderAfterIndexes;
        // Cleared before open(), which may postpone an order itself through readFirstPage().
        m_orderAfterIndexes.reset();
        close();
        m_order = order;
        try {
            open();
        } catch (const AppError& failure) {
            // This runs from a signal with no caller to catch the error, so the failure goes to
            // the status line instead.
            noteReadFailure(failure.text());
        }
    }
    m_orderAfterIndexes.reset();
    emit indexesBuilt();
}

void DatabaseReadingStore::onWaitingStored()
{
    // The archive's connection serves again: so may the reader's.
    m_readFailed = false;
    if ((m_refreshWhenStored || m_readerBroken) && isOpen()) {
        // They waited when the table was read, so they are not on show: read it again.
        try {
            // Only a reader apart from the archive's thread gets its new connection here.
            if (m_readerBroken && m_archive.onOwnThread())
                m_session.reconnect();
            // Reset ahead of the read, so that a new failure can set it again through
            // noteReadFailure().
            m_readerBroken = false;
            openWith(readFirstPage());
        } catch (const AppError& error) {
            noteReadFailure(error.text());
        }
    }
    // Cleared after a failed read too: m_readerBroken is then set and brings the next signal back
    // to the read. A closed store needs no flag, as opening reads the table anyway.
    m_refreshWhenStored = false;
}
