#pragma once

#include "ArchiveState.h"
#include "DatabaseSession.h"
#include "ExitAccount.h"
#include "EntryWriter.h"
#include "PendingReadings.h"
#include "SqliteIndexBuild.h"
#include "StoredReading.h"
#include "ground/RetryBackoff.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

class QDeadlineTimer;
struct Alarm;
struct CellTable;

// Where readings, cell tables and alarms are kept for good: the table
// VAVAVURIR and the tables beside it. The readings of a reply are written in
// one transaction. What the database cannot take is kept in a file beside the
// settings and stored, in order and once each, when the connection is back;
// retries back off. It shows nothing: it says what it did with signals, and
// every object it owns is its child, so it can move to a thread of its own.
class ReadingArchive : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstRetryMs = 1000;
    static constexpr int LongestRetryMs = 64000;
    // Waiting readings are stored a slice at a time, each in one transaction,
    // so the event loop turns between them.
    static constexpr int SliceMs = 20;
    static constexpr int SliceReplies = 4;
    // PostgreSQL commits the slices without waiting for the disk, and waits
    // once this often and at the last slice; only then do the replies stored
    // leave the waiting file (and a progress line says so). A server that
    // fails before loses no more than what the file still holds; a restart
    // checks no more than this much storing again.
    static constexpr int DurableEveryMs = 250;
    // An SQLite file with more readings than this that lacks indexes (made by an
    // older version) gets them built beside the window rather than before it.
    static constexpr qint64 BackgroundIndexRows = 100000;
    // A unit of work on a watched PostgreSQL session (a reply, a slice) that
    // takes longer has its connection cut; the server's own limit comes first.
    static constexpr int CallLimitMs = DatabaseSession::StatementTimeoutMs + 2000;

    explicit ReadingArchive(DatabaseSession& session, QObject* parent = nullptr);

    // SQL that creates the tables for a database kind ("sqlite", "postgresql", "oracle").
    static QStringList tableStatements(const QString& kind);

    // Starts taking entries: what waits is stored first, as far as one slice
    // goes (the rest follows on the event loop); a new SQLite file gets its
    // tables, an older one the indexes it lacks, built beside. Throws
    // DatabaseError when not logged on or the table cannot be made or read.
    void open();
    // Takes entries before the logon: they wait in the file until open().
    void openWaiting();
    // Takes nothing more; what waits is still stored.
    void close() { m_open = false; }
    bool isOpen() const { return m_open; }
    DatabaseSession& session() const { return m_session; }

    // The readings of one reply, in one transaction, or in the file behind
    // what waits; readingsArchived follows. Throws AppError while closed.
    void appendReadings(const QList<ModuleReading>& readings);
    // The cells of a cell table, in one transaction. Nothing while closed.
    void appendCells(const CellTable& table, const QDateTime& readAt);
    // An alarm's row, and later its cleared time. Nothing while closed.
    void alarmRaised(const Alarm& alarm);
    void alarmCleared(const Alarm& alarm);
    // An entry of any kind, as those above make it. Nothing while closed.
    void append(const PendingEntry& entry);
    // The entry appendCells makes of a cell table.
    static PendingEntry entryOf(const CellTable& table, const QDateTime& readAt);
    // Into the waiting file without asking the database (the program ends).
    void keep(const PendingEntry& entry);
    // The end of the run: what waits only in memory goes into the file, or is
    // kept beside it, or is counted as lost. Takes nothing more.
    ExitAccount saveAtExit();
    // Why the archive has no connection yet (a refused logon): said with what waits.
    void noteLogonFailure(const QString& text);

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
    // Indexes of an older file being built: new entries wait in the file meanwhile.
    const SqliteIndexBuild& indexBuild() const { return m_indexBuild; }
    // For the status line: how many readings wait and why; empty when none.
    const QString& statusText() const { return m_status; }
    // All of the above at once, as stateChanged last said it.
    ArchiveState state() const;

    // For a reader of the tables over the same session. After a failed
    // statement: a new connection, and the statements prepared on the old one go.
    void reconnect();
    // The reader could not read the tables: said while nothing waits, and the
    // back-off tries the connection again.
    void noteReadFailure(const QString& text);
    // The reader reads afresh: the failure it said is over.
    void clearReadFailure() { m_readFailed = false; }
    bool readFailed() const { return m_readFailed; }

signals:
    void statusChanged(const QString& text);
    // Whenever anything of state() changed.
    void stateChanged(const ArchiveState& state);
    // The readings of a reply as kept: with the database's identifiers once
    // stored, without while they wait.
    void readingsArchived(const QList<StoredReading>& readings);
    // Nothing waits any more and the connection serves: a reader may read
    // the tables again.
    void waitingStored();
    // The indexes an older file lacked are built (or could not be); what
    // waited meanwhile is stored after this.
    void indexesBuilt();

private:
    // The tables of SQLite made, a server's table read; throws DatabaseError.
    void prepareTables();
    void onIndexesBuilt(const QString& error);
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
    // retryNow() without saying the state.
    bool retryTurn();
    void finishReplay();
    void noteFailure(const QString& text);
    void scheduleRetry();
    // `news`: what just happened, said first.
    void updateStatus(const QString& news = QString());
    // Says stateChanged when the state differs from the last one said.
    void publish();

    DatabaseSession& m_session;
    bool m_open = false;
    // The tables serve: an entry may go straight in.
    bool m_tablesReady = false;
    SqliteIndexBuild m_indexBuild{this};
    PendingReadings m_pending;
    RetryBackoff m_retry{FirstRetryMs, LongestRetryMs, this};
    QTimer m_nextSlice{this};
    // Whether the replies at the head of the queue may be in the database already.
    bool m_checkStored = true;
    bool m_replayReady = false;
    // A server's tables of an older version are brought up to date once a run.
    bool m_serverUpgraded = false;
    // Kept for a whole replay: a statement prepared again for every slice is
    // planned again on every run by PostgreSQL, which costs more than the rows.
    std::optional<EntryWriter> m_replayWriter;
    // Since the last slice the database has on disk; invalid before the first.
    QElapsedTimer m_sinceDurable;
    int m_replayed = 0;
    bool m_needsReconnect = false;
    bool m_readFailed = false;
    QString m_lastError;
    QString m_status;
    ArchiveState m_published;
};
