#pragma once

#include "ArchiveHost.h"
#include "ReadingArchive.h"
#include "ReadingPageQuery.h"
#include "ReadingStore.h"

#include <memory>
#include <optional>

// The table VAVAVURIR as the grid shows it: a page at a time, read as it
// scrolls (canFetchMore / fetchMore) in the chosen order along an index, so
// opening costs the same for a table of any size. It only reads: the reading
// archive writes, and a reply given to the store shows at the top at once,
// its identifiers following once the archive has stored it; what waited is
// read again once the archive has stored it. Opening the store opens the
// archive, closing it closes the archive (the database is the active store).
// The window's archive works on a thread of its own over a connection of its
// own; this store reads over the window's, each read bounded (ReadLimitMs).
class DatabaseReadingStore : public ReadingStore
{
    Q_OBJECT
public:
    static constexpr int PageSize = 256;
    static constexpr int FilterValueLimit = 500;
    // The archive's figures, where the front ends and tests look for them.
    static constexpr int FirstRetryMs = ReadingArchive::FirstRetryMs;
    static constexpr int LongestRetryMs = ReadingArchive::LongestRetryMs;
    static constexpr qint64 BackgroundIndexRows = ReadingArchive::BackgroundIndexRows;
    // A read of the window's that takes longer has its connection cut.
    static constexpr int ReadLimitMs = 3000;
    // What the archive's connection tells the server about itself.
    static inline const QString ClientInfo = QStringLiteral("QVLVavAvurir");

    // With an archive of its own over the session, on this thread.
    explicit DatabaseReadingStore(DatabaseSession& session, QObject* parent = nullptr);
    // Over an archive kept elsewhere, on this thread, read over the archive's session.
    explicit DatabaseReadingStore(ReadingArchive& archive, QObject* parent = nullptr);
    // Over `archive` (the window's, on a thread of its own), read over
    // `reader`; the archive logs on with the reader's values when opened.
    DatabaseReadingStore(ArchiveHost& archive, DatabaseSession& reader, QObject* parent = nullptr);

    void open() override;
    void close() override;
    DatabaseSession& session() const { return m_session; }

    // The order of the next open.
    void setOrder(const ReadingOrder& order) { m_order = order; }
    // Closes, and opens again in this order.
    void sort(const ReadingOrder& order) override;
    const ReadingOrder& order() const { return m_order; }

    // Whose readings it reads: one stack's, along the indexes that begin with
    // the stack, or (none) every stack's. An open store reads its first page again.
    void setStack(const std::optional<QString>& stack);
    const std::optional<QString>& stack() const { return m_stack; }
    // The stacks the table holds, as read at the last open and grown by what
    // was stored since; stacksChanged follows a change.
    const QStringList& stacks() const { return m_stacks; }
    static constexpr int StackLimit = 1000;

    static QStringList tableStatements(const QString& kind) { return ReadingArchive::tableStatements(kind); }

    bool canFetchMore() const override;
    // The next page; a failure is said on the status line, not thrown.
    void fetchMore() override;

    bool filtersInStore() const override { return true; }
    // Applied in the query with bound values; an open store reads its first page again.
    void setFilters(const QMap<ReadingColumn, QVariant>& filters) override;
    QList<FilterValue> distinctValues(ReadingColumn column, int limit) const override;

    // Given to the archive; the database assigns the identifiers, a reply it
    // cannot take now waits.
    void appendReadings(const QList<ModuleReading>& readings) override;

    // What the archive does, as the front ends know it from this store.
    void appendCells(const CellTable& table, const QDateTime& readAt)
    {
        m_archive.appendCells(table, readAt);
    }
    void alarmRaised(const Alarm& alarm) { m_archive.alarmRaised(alarm); }
    void alarmCleared(const Alarm& alarm) { m_archive.alarmCleared(alarm); }
    void appendHealth(const HealthRecord& health) { m_archive.appendHealth(health); }
    int waitingReadings() const { return m_archive.state().waiting; }
    const QString& waitingFile() const { return m_archive.waitingFile(); }
    bool retryNow() { return m_archive.retryNow(); }
    bool storingWaiting() const { return m_archive.state().storing; }
    bool retryScheduled() const { return m_archive.state().retryScheduled; }
    int retryDelayMs() const { return m_archive.state().retryDelayMs; }
    // Indexes of an older file being built: an order other than the newest
    // first waits for them.
    bool buildingIndexes() const { return m_archive.state().buildingIndexes; }
    QString statusText() const { return m_archive.state().status; }
    ArchiveHost& archive() const { return m_archive; }

signals:
    void statusChanged(const QString& text);
    void stacksChanged();
    // The indexes an older file lacked are built (or could not be), and the
    // order asked for meanwhile is read.
    void indexesBuilt();

private:
    // A reply given to the store, shown before the archive has said what became of it.
    struct Handed
    {
        QList<ModuleReading> readings;
        // Its rows at the top; none once the table has been read again.
        int shown = 0;
    };

    void followArchive();
    // After a failed read: a new connection for the reads.
    void reconnectReader();
    // A failure to open, naming the SQLite file.
    QString namedFailure(const QString& text) const;
    void forgetShownHanded();
    ReadingPageQuery pageQuery() const;
    // The first page in the current order and filter; throws with the driver's text.
    QList<StoredReading> readFirstPage();
    QList<StoredReading> readPage(const ReadingPageQuery& query, bool afterLast);
    void readStacks();
    // Adds the stacks of `readings` the list lacks; true when it grew.
    bool noteStacksOf(const QList<StoredReading>& readings);
    // Sets what the rows are chosen by and reads the first page again; a
    // failure leaves the setting as it was.
    template <typename T> void readAgainWith(T& setting, const T& value);
    QVariant boundCreated(const QVariant& created) const;
    bool matchesFilters(const StoredReading& reading) const;
    // What the archive kept: the identifiers of a reply shown before, or at
    // the top, newest first, as the default order shows them.
    void showArchived(const QList<StoredReading>& readings);
    void onWaitingStored();
    // Said on the status line; the archive's back-off tries again.
    void noteReadFailure(const QString& text);
    void onIndexesBuilt();

    std::unique_ptr<ArchiveHost> m_ownArchive;
    ArchiveHost& m_archive;
    DatabaseSession& m_session;
    QList<Handed> m_handed;
    bool m_readFailed = false;
    // A read failed: the next one goes over a new connection.
    bool m_readerBroken = false;
    ReadingOrder m_order;
    std::optional<ReadingOrder> m_orderAfterIndexes;
    std::optional<QString> m_stack;
    QStringList m_stacks;
    QMap<ReadingColumn, QVariant> m_filters;
    // Where the last page ended.
    QVariant m_lastSortValue;
    QVariant m_lastId;
    bool m_atEnd = true;
    bool m_sortHasNulls = false;
    // Read while readings waited: they are not on show until read again.
    bool m_refreshWhenStored = false;
};
