#pragma once

#include "DatabaseSession.h"
#include "EntryWriter.h"
#include "PendingReadings.h"
#include "ReadingPageQuery.h"
#include "ReadingStore.h"
#include "SqliteIndexBuild.h"
#include "ground/RetryBackoff.h"

#include <QElapsedTimer>
#include <QTimer>

#include <optional>

class QDeadlineTimer;
struct Alarm;
struct CellTable;

// The table VAVAVURIR, which keeps every reading ever taken. The grid sees it a
// page at a time, read as it scrolls (canFetchMore / fetchMore) in the chosen
// order along an index, so opening costs the same for a table of any size.
// The readings of a reply are written in one transaction. What the database
// cannot take is kept in a file beside the settings and stored, in order and
// once each, when the connection is back; retries back off. Cell tables and
// alarms go the same way into the tables beside VAVAVURIR, while the store is
// open (the database is the active store).
class DatabaseReadingStore : public ReadingStore
{
    Q_OBJECT
public:
    static constexpr int PageSize = 256;
    static constexpr int FilterValueLimit = 500;
    static constexpr int FirstRetryMs = 1000;
    static constexpr int LongestRetryMs = 64000;
    // Waiting readings are stored a slice at a time, each in one transaction,
    // so the event loop turns between them.
    static constexpr int SliceMs = 20;
    static constexpr int SliceReplies = 4;
    // PostgreSQL commits the slices without waiting for the disk, and waits
    // once this often and at the last slice; only then do the replies stored
    // leave the waiting file. A server that fails before loses no more than
    // what the file still holds.
    static constexpr int DurableEveryMs = 1000;
    // An SQLite file with more readings than this that lacks indexes (made by an
    // older version) gets them built beside the window rather than before it.
    static constexpr qint64 BackgroundIndexRows = 100000;

    explicit DatabaseReadingStore(DatabaseSession& session, QObject* parent = nullptr);

    void open() override;

    // The order of the next open.
    void setOrder(const ReadingOrder& order) { m_order = order; }
    const ReadingOrder& order() const { return m_order; }

    // SQL that creates the table for a database kind ("sqlite", "postgresql", "oracle").
    static QStringList tableStatements(const QString& kind);

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    bool filtersInStore() const override { return true; }
    // Applied in the query with bound values; an open store reads its first page again.
    void setFilters(const QMap<ReadingColumn, QVariant>& filters) override;
    QList<FilterValue> distinctValues(ReadingColumn column, int limit) const override;

    // The database assigns the identifiers; a reply it cannot take now waits.
    void appendReadings(const QList<UnitRecord>& readings) override;

    // The cells of a cell table, in one transaction. Nothing while the store
    // is closed: the memory side keeps the last sweep.
    void appendCells(const CellTable& table, const QDateTime& readAt);
    // An alarm's row, and later its cleared time. Nothing while the store is
    // closed: the alarms of a run with the memory store last for the run.
    void alarmRaised(const Alarm& alarm);
    void alarmCleared(const Alarm& alarm);

    // Readings written to the local file, waiting for the database.
    int waitingReadings() const { return m_pending.readingCount(); }
    const QString& waitingFile() const { return m_pending.path(); }
    // What the back-off would do at its next turn: reconnect if needed and
    // store a slice of what waits; the next slices follow on a zero timer
    // until nothing waits. False while the database still refuses.
    bool retryNow();
    bool storingWaiting() const { return m_nextSlice.isActive(); }
    bool retryScheduled() const { return m_retry.scheduled(); }
    int retryDelayMs() const { return m_retry.delayMs(); }
    // Indexes of an older file being built: new readings wait in the file
    // meanwhile, and an order other than the newest first waits for them.
    const SqliteIndexBuild& indexBuild() const { return m_indexBuild; }
    // For the status line: how many readings wait and why; empty when none.
    const QString& statusText() const { return m_status; }

signals:
    void statusChanged(const QString& text);
    // The indexes an older file lacked are built (or could not be).
    void indexesBuilt();

private:
    // The tables on first use; indexes a large file lacks are built beside.
    void prepareTables();
    void onIndexesBuilt(const QString& error);
    ReadingPageQuery pageQuery() const;
    // The first page in the current order and filter; throws with the driver's text.
    QList<StoredReading> readFirstPage();
    QList<StoredReading> readPage(const ReadingPageQuery& query, bool afterLast);
    // Stores an entry now, or behind what waits (kept in order); false when it waits.
    bool store(const PendingEntry& entry, QList<QVariant>* ids = nullptr);
    // Writes an entry in one transaction.
    QList<QVariant> writeEntry(const PendingEntry& entry);
    // Stores waiting replies in one transaction until the deadline; false when
    // none could be read. Readings the database already holds (committed just
    // before the program stopped) are not stored again.
    bool storeSlice(const QDeadlineTimer& deadline);
    // For the rest of the transaction (PostgreSQL).
    static void setSynchronousCommit(QSqlDatabase& db, bool on);
    // The connection opened again; statements prepared on the old one go first.
    void reconnect();
    void finishReplay();
    QVariant boundCreated(const QVariant& created) const;
    bool matchesFilters(const StoredReading& reading) const;
    void noteFailure(const QString& text);
    void scheduleRetry();
    // `news`: what just happened, said first.
    void updateStatus(const QString& news = QString());

    DatabaseSession& m_session;
    ReadingOrder m_order;
    SqliteIndexBuild m_indexBuild;
    std::optional<ReadingOrder> m_orderAfterIndexes;
    QMap<ReadingColumn, QVariant> m_filters;
    // Where the last page ended.
    QVariant m_lastSortValue;
    QVariant m_lastId;
    bool m_atEnd = true;
    bool m_fetchFailed = false;
    bool m_sortHasNulls = false;

    PendingReadings m_pending;
    RetryBackoff m_retry{FirstRetryMs, LongestRetryMs};
    QTimer m_nextSlice;
    // Whether the replies at the head of the queue may be in the database already.
    bool m_checkStored = true;
    bool m_replayReady = false;
    // Kept for a whole replay: a statement prepared again for every slice is
    // planned again on every run by PostgreSQL, which costs more than the rows.
    std::optional<EntryWriter> m_replayWriter;
    // Since the last slice the database has on disk; invalid before the first.
    QElapsedTimer m_sinceDurable;
    int m_replayed = 0;
    bool m_refreshWhenStored = false;
    bool m_needsReconnect = false;
    QString m_lastError;
    QString m_status;
};
