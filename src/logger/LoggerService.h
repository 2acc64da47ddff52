#pragma once

#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "core/console/Poller.h"
#include "core/program/LoggerOptions.h"
#include "core/replies/ReplyInterpreter.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/DatabaseSession.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/storage/ReadingStoreSwitch.h"
#include "LoggerEnvironment.h"
#include "LoggerPublisher.h"
#include "core/console/NetworkProbe.h"
#include "PollCounter.h"
#include "ReadingDatabase.h"

#include <QObject>
#include <QTimer>

class EventLog;

// The unattended logger: keeps the port open (and opens it again when its
// device comes back), polls it, stores every module table, writes the CSV
// day file when asked and publishes to the broker. Every event is one line
// of the event log; nothing it meets ends it but stop().
class LoggerService : public QObject
{
    Q_OBJECT
public:
    static constexpr int OpenRetryMs = PortReconnect::RetryMs;
    static constexpr int StopTimeoutMs = 10000;
    static inline const QString ExportQuote = QStringLiteral("'");

    // Throws AppError when the options cannot work (broker address, password file).
    LoggerService(const LoggerOptions& options, const EventLog& log, QObject* parent = nullptr);
    ~LoggerService() override;

    void start();
    // Polling ends, the port closes, the broker hears "offline"; what waits for
    // the database stays in its file. finished() follows.
    void stop(const QString& why);
    // Polls, readings and what waits, in one line.
    QString countsLine() const;

signals:
    void finished();

private:
    static LoggerPublisher::Settings publisherSettings(const LoggerOptions& options);
    void tryOpen();
    void openNow();
    void openFailed(const QString& reason);
    void onOpened();
    void onDeviceLost(const QString& reason);
    void onInfo(const QStringList& lines);
    void onNoReply(const QString& command);
    void beginPublishing(const QString& fromInfo, const QStringList& infoLines);
    void onModuleTable(const QList<UnitReading>& rows);
    void onReplyStored();
    void onStat(const StatValues& values);
    void exportDayFile();
    void say(const QString& line);

    const LoggerOptions m_options;
    const EventLog& m_log;
    LoggerEnvironment m_environment;
    ComPort m_port;
    ConsoleSession m_session;
    Poller m_poller;
    MemoryReadingStore m_memory;
    // The interpreter fills the memory table only; the database gets each
    // reply from here, through ReadingDatabase.
    DatabaseSession m_unusedSession;
    DatabaseReadingStore m_unusedStore;
    ReadingStoreSwitch m_stores;
    ReplyInterpreter m_interpreter;
    ReadingDatabase m_database;
    LoggerPublisher m_publisher;
    PollCounter m_counts;

    // A network console is looked at before each opening, and opened again
    // here rather than by the session's reconnect, whose opening would wait.
    const bool m_network;
    NetworkProbe m_probe;
    bool m_reconnecting = false;
    QTimer m_openRetry;
    QTimer m_stopTimeout;
    QString m_openFailure;
    bool m_infoAsked = false;
    bool m_stopping = false;
    QList<UnitReading> m_rows;
    QList<UnitRecord> m_reply;
    QString m_exportFailure;
};
