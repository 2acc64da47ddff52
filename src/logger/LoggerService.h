#pragma once

#include "LoggerEnvironment.h"
#include "LoggerPublisher.h"
#include "PollCounter.h"
#include "ReadingDatabase.h"
#include "core/console/NetworkProbe.h"
#include "core/console/PortReconnect.h"
#include "core/export/CsvDayFile.h"
#include "core/monitor/StackLink.h"
#include "core/monitor/StackMonitor.h"
#include "core/monitor/StackOutputs.h"
#include "core/notify/Notifier.h"
#include "core/program/LoggerOptions.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/storage/ReadingStoreOutput.h"
#include "ground/RetryBackoff.h"

#include <QObject>
#include <QTimer>

#include <memory>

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
    // The broker's goodbye waits at most this long; the whole end stays within 5 s.
    static constexpr int StopTimeoutMs = 2500;
    // Polls between two "info" to a console that has not answered it.
    static constexpr int InfoRetryPolls = 10;
    static inline const QString ExportQuote = QStringLiteral("'");

    // Throws AppError when the options cannot work (broker address, password or token file).
    LoggerService(const LoggerOptions& options, const EventLog& log, QObject* parent = nullptr);
    ~LoggerService() override;

    void start();
    // Polling ends, the port closes, the broker hears "offline"; what waits for
    // the database stays in its file. finished() follows.
    void stop(const QString& why);
    // Polls, readings and what waits, in one line.
    QString countsLine() const;
    // After finished(): waits for the database's end and says what waits
    // for the next start and what is lost.
    ExitAccount finishStorage();
    // After finished(): the notifications not yet delivered go to the state
    // folder for the next start. How many wait and where, for the last line;
    // empty when none wait.
    QString keepWaitingNotices();

signals:
    void finished();

private:
    static LoggerPublisher::Settings publisherSettings(const LoggerOptions& options, const EventLog& log);
    void tryOpen();
    void openNow();
    void openFailed(const QString& reason);
    void onOpened();
    void onDeviceLost(const QString& reason);
    void onUpdate(const StackUpdate& update);
    void askInfo();
    // The stack's id: the configured one, else the one "info" names (or the
    // one kept, or the port's); the link stores under it, the broker is told
    // of it, and a later barcode names the stack anew.
    void identify(const QString& fromInfo);
    void nameStack(const QString& id);
    void say(const QString& line);

    const LoggerOptions m_options;
    const EventLog& m_log;
    LoggerEnvironment m_environment;
    StackMonitor m_monitor;
    StackLink& m_link;
    ComPort& m_port;
    // The latest module table, which the CSV day file copies.
    MemoryReadingStore m_memory;
    ReadingStoreOutput m_latest;
    PollCounter m_counts;
    ReadingDatabase m_database;
    std::unique_ptr<CsvDayFile> m_dayFile;
    LoggerPublisher m_publisher;
    StackOutputs m_outputs;
    // Made when the options name a channel.
    std::unique_ptr<Notifier> m_notifier;
    const QString m_waitingNotices;

    // A network console is looked at before each opening, and opened again
    // here rather than by the session's reconnect, whose opening would wait.
    const bool m_network;
    NetworkProbe m_probe;
    bool m_reconnecting = false;
    // Every 2 s, as the serial port's reconnect.
    RetryBackoff m_openRetry{OpenRetryMs, OpenRetryMs};
    QTimer m_stopTimeout;
    QString m_openFailure;
    bool m_infoRead = false;
    int m_pollsSinceInfo = 0;
    bool m_stopping = false;
};
