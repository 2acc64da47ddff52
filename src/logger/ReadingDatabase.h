#pragma once

#include "core/storage/ArchiveHost.h"
#include "ground/RetryBackoff.h"

#include "core/updates/MonitorOutput.h"

#include <QElapsedTimer>
#include <QObject>

class Environment;

// Where the logger's readings go: the database the --database value names,
// logged on as the viewer would without asking anyone (a server's user and
// password from the credential file in the state folder). The reading
// archive the viewer uses too stores them, on a thread of its own: the logon
// happens there and is tried again with back-off, and what the database
// cannot take (also before the first logon) waits in the file of waiting
// readings until it is back. Nothing here waits on the database.
class ReadingDatabase : public QObject, public MonitorOutput
{
    Q_OBJECT
public:
    static constexpr int FirstLogonRetryMs = 1000;
    static constexpr int LongestLogonRetryMs = 64000;
    static constexpr int StatusRepeatMs = 60000;
    static inline const QString ClientInfo = QStringLiteral("qvl-battery-logger");

    ReadingDatabase(const QString& database, const Environment& environment, QObject* parent = nullptr);

    // Logs on; on failure says so and tries again by itself. Never throws.
    void start();
    bool loggedOn() const { return m_archive.loggedOn(); }
    // The readings of one reply, stored or kept waiting. Never throws.
    void store(const QList<ModuleReading>& reply);
    // A cell table's cells, and an alarm raised or cleared, beside the
    // readings; nothing while logged off (the viewer's store keeps only
    // readings waiting). Never throws.
    void storeCells(const CellTable& table, const QDateTime& readAt);
    void storeAlarm(const Alarm& alarm);
    // A row of a health listing ("stat N", "soh N", "pwrsys").
    void storeHealth(const HealthRecord& health);
    // Every module table, cell table, alarm and health listing of the monitored stack.
    void take(const StackUpdate& update) override;

    // `stack`'s rows older than `keepDays` days are pruned on the archive's
    // thread, from the logon on and then hourly; pruned and event say how it went.
    void prune(int keepDays, const QString& stack) { m_archive.prune(keepDays, stack); }

    int waitingReadings() const;
    // The --database value with nothing secret in it, for the journal.
    const QString& name() const { return m_name; }

    // The end, begun now so that its wait overlaps the others'.
    void beginStop() { m_archive.requestStop(); }
    // Waits for it (a few seconds at most): what waits for the next start, what is lost.
    ExitAccount finish() { return m_archive.stop(); }

signals:
    // One line for the journal.
    void event(const QString& line);
    // A run of pruning has ended: rows deleted.
    void pruned(int rows, int keepDays);

private:
    // Reads the credentials and hands the logon to the archive's thread.
    void logOn();
    void onLogonFailed(const QString& text, int retryMs);
    void onStatus(const QString& text);

    const Environment& m_environment;
    QString m_database;
    QString m_name;
    ArchiveHost m_archive;
    // For credentials that cannot be read; the archive retries refused logons itself.
    RetryBackoff m_credentialRetry{FirstLogonRetryMs, LongestLogonRetryMs};
    QString m_lastFailure;
    // The archive's status changes with every waiting reply: the journal hears
    // of a change in kind at once, of the counts at most once a minute.
    QString m_statusShape;
    QElapsedTimer m_sinceStatus;
};
