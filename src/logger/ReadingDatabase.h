#pragma once

#include "core/storage/DatabaseSession.h"
#include "core/storage/PendingReadings.h"
#include "core/storage/ReadingArchive.h"
#include "ground/RetryBackoff.h"

#include "core/updates/MonitorOutput.h"

#include <QElapsedTimer>
#include <QObject>

#include <optional>

class Environment;

// Where the logger's readings go: the database the --database value names,
// logged on as the viewer would without asking anyone (a server's user and
// password from the credential file in the state folder). What the database
// cannot take waits in the file of waiting readings and is stored when it
// is back, by the reading archive the viewer uses too. A database that cannot
// be reached at the start is tried again with back-off while the readings
// wait in the same file.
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
    bool loggedOn() const { return m_archive.isOpen(); }
    // The readings of one reply, stored or kept waiting. Never throws.
    void store(const QList<UnitRecord>& reply);
    // Every module table of the monitored stack.
    void take(const StackUpdate& update) override;

    int waitingReadings() const;
    // The --database value with nothing secret in it, for the journal.
    const QString& name() const { return m_name; }

    // "postgresql://user:secret@host/db" would show a password to every process list.
    static bool holdsSecret(const QString& database);

signals:
    // One line for the journal.
    void event(const QString& line);
    // The database serves; `session` holds the values it logged on with.
    void loggedOnWith(const DatabaseSession& session);

private:
    void logOn();
    void onStatus(const QString& text);

    const Environment& m_environment;
    QString m_name;
    DatabaseSession m_session;
    ReadingArchive m_archive;
    // Readings of the time before the first logon, in the archive's own file.
    std::optional<PendingReadings> m_early;
    RetryBackoff m_logonRetry{FirstLogonRetryMs, LongestLogonRetryMs};
    QString m_lastFailure;
    // The archive's status changes with every waiting reply: the journal hears
    // of a change in kind at once, of the counts at most once a minute.
    QString m_statusShape;
    QElapsedTimer m_sinceStatus;
};
