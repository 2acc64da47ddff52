#include "LoggerService.h"

#include "EventLog.h"
#include "StackIdentity.h"
#include "core/console/ConsoleCommands.h"
#include "core/console/NetworkPortAddress.h"
#include "core/console/Poller.h"
#include "core/monitor/StackName.h"
#include "core/mqtt/MqttBrokerAddress.h"

#include <QDir>

LoggerPublisher::Settings LoggerService::publisherSettings(const LoggerOptions& options)
{
    LoggerPublisher::Settings settings;
    settings.topicPrefix = options.topic;
    settings.discoveryPrefix = options.discoveryPrefix;
    if (options.mqttUrl.isEmpty())
        return settings;
    settings.options.broker = MqttBrokerAddress::fromUrl(options.mqttUrl);
    settings.options.caFile = options.mqttCaFile;
    settings.options.user = options.mqttUser;
    if (!options.mqttPasswordFile.isEmpty())
        settings.options.password = MqttOptions::readPasswordFile(options.mqttPasswordFile);
    return settings;
}

LoggerService::LoggerService(const LoggerOptions& options, const EventLog& log, QObject* parent)
    : QObject(parent), m_options(options), m_log(log), m_environment(options.stateDir), m_monitor(m_environment),
      m_link(m_monitor.addLink()), m_port(m_link.port()), m_latest(m_memory),
      m_database(options.database, m_environment), m_publisher(publisherSettings(options)),
      m_network(NetworkPortAddress::isNetworkName(options.port))
{
    ComPortSettings settings = m_port.settings();
    settings.port = options.port;
    m_port.setSettings(settings);
    // Every reading carries its stack; a stack named by the options needs no "info".
    m_link.setStack(options.stack);
    m_memory.open();
    // In the order of the journal's and the broker's needs: the latest
    // readings first, which the day file copies.
    m_monitor.addOutput(m_latest);
    m_monitor.addOutput(m_counts);
    m_monitor.addOutput(m_database);
    if (!options.exportDir.isEmpty()) {
        m_dayFile = std::make_unique<CsvDayFile>(options.exportDir, m_memory, ExportQuote, m_environment);
        connect(m_dayFile.get(), &CsvDayFile::event, this, &LoggerService::say);
        m_monitor.addOutput(*m_dayFile);
    }
    m_monitor.addOutput(m_publisher);
    m_monitor.addAlarms(m_alarms);
    m_monitor.addOutput(m_cells);

    m_openRetry.setInterval(OpenRetryMs);
    connect(&m_openRetry, &QTimer::timeout, this, &LoggerService::tryOpen);
    connect(&m_probe, &NetworkProbe::reachable, this, &LoggerService::openNow);
    connect(&m_probe, &NetworkProbe::unreachable, this, &LoggerService::openFailed);
    m_stopTimeout.setSingleShot(true);
    connect(&m_stopTimeout, &QTimer::timeout, this, &LoggerService::finished);

    connect(&m_port, &ComPort::opened, this, &LoggerService::onOpened);
    connect(&m_port, &ComPort::deviceLost, this, &LoggerService::onDeviceLost);
    connect(&m_link.session(), &ConsoleSession::notice, this, &LoggerService::say);
    connect(&m_link.session(), &ConsoleSession::failed, this, &LoggerService::say);
    connect(&m_link.poller(), &Poller::failed, this, &LoggerService::say);
    connect(&m_link.poller(), &Poller::pollStarted, this, [this] { m_counts.pollStarted(); });
    connect(&m_monitor, &StackMonitor::problem, this, &LoggerService::say);
    connect(&m_monitor, &StackMonitor::updated, this, &LoggerService::onUpdate);
    connect(&m_database, &ReadingDatabase::event, this, &LoggerService::say);
    if (options.keepDays > 0) {
        m_pruner = std::make_unique<ReadingPruner>(
            options.keepDays, [this] { return m_link.stack(); }, options.stateDir);
        connect(&m_database, &ReadingDatabase::loggedOnWith, m_pruner.get(), &ReadingPruner::start);
        connect(m_pruner.get(), &ReadingPruner::failed, this, &LoggerService::say);
        connect(m_pruner.get(), &ReadingPruner::pruned, this, [this](int rows, int days) {
            if (rows > 0)
                say(QStringLiteral("Pruned %1 row(s) of the stack %2 older than %3 days")
                        .arg(rows)
                        .arg(m_link.stack())
                        .arg(days));
        });
    }
    connect(&m_publisher, &LoggerPublisher::event, this, &LoggerService::say);
    connect(&m_publisher, &LoggerPublisher::stopped, this, &LoggerService::finished);
}

LoggerService::~LoggerService()
{
    m_port.disconnect(this);
}

void LoggerService::say(const QString& line)
{
    m_log.line(line);
}

void LoggerService::start()
{
    say(QStringLiteral("qvl-battery-logger started: port %1, every %2 s, database %3%4%5")
            .arg(m_options.port)
            .arg(m_options.intervalS)
            .arg(m_database.name(),
                 m_options.exportDir.isEmpty() ? QString() : QStringLiteral(", CSV files in ") + m_options.exportDir,
                 m_options.mqttUrl.isEmpty() ? QStringLiteral(", no broker")
                                             : QStringLiteral(", broker ") + m_options.mqttUrl));
    if (!QDir().mkpath(m_options.stateDir))
        say(QStringLiteral("Cannot make the state folder %1").arg(m_options.stateDir));
    m_link.session().reconnect().setEnabled(!m_network);
    m_link.poller().setInterval(m_options.intervalS);
    m_database.start();
    tryOpen();
}

void LoggerService::tryOpen()
{
    if (m_stopping || m_port.connected() || m_probe.running())
        return;
    if (m_network)
        m_probe.start(m_options.port);
    else
        openNow();
}

void LoggerService::openNow()
{
    if (m_stopping || m_port.connected())
        return;
    try {
        m_port.open();
    } catch (const AppError& error) {
        openFailed(error.text());
    }
}

void LoggerService::openFailed(const QString& reason)
{
    if (m_stopping)
        return;
    if (reason != m_openFailure && !m_reconnecting)
        say(QStringLiteral("Cannot open %1: %2; trying again every %3 s")
                .arg(m_options.port, reason)
                .arg(OpenRetryMs / 1000));
    m_openFailure = reason;
    if (!m_openRetry.isActive())
        m_openRetry.start();
}

void LoggerService::onOpened()
{
    m_openRetry.stop();
    m_openFailure.clear();
    say(m_reconnecting ? QStringLiteral("Reconnected to %1").arg(m_options.port)
                       : QStringLiteral("Port %1 open").arg(m_options.port));
    m_reconnecting = false;
    if (m_infoAsked || (!m_publisher.enabled() && !m_link.stack().isEmpty())) {
        m_link.poller().startFirstPoll();
        return;
    }
    // The stack's id comes first: the readings are stored under it and the
    // broker's topics are named by it. Its reply (or silence) starts the first poll.
    m_infoAsked = true;
    try {
        m_link.session().send(ConsoleCommands::Info);
    } catch (const AppError& error) {
        say(error.text());
    }
}

void LoggerService::onDeviceLost(const QString& reason)
{
    // A serial port's reconnect says "Connection lost ..." itself.
    if (m_link.session().reconnect().enabled() || m_stopping)
        return;
    say(QStringLiteral("Connection lost: %1. Trying to reconnect every %2 s").arg(reason).arg(OpenRetryMs / 1000));
    m_reconnecting = true;
    m_openRetry.start();
}

void LoggerService::onUpdate(const StackUpdate& update)
{
    // The stack's id comes with "info", or not at all from a console that
    // does not answer it.
    if (const auto* info = update.content<DeviceInfo>())
        identify(StackIdentity::fromInfo(info->lines), info->lines);
    else if (update.event == StackUpdate::Event::ConsoleSilent && update.command == ConsoleCommands::Info)
        identify(QString(), {});
    else if (update.event == StackUpdate::Event::AlarmRaised || update.event == StackUpdate::Event::AlarmCleared)
        say(QStringLiteral("Alarm %1%2: %3 (%4)")
                .arg(update.event == StackUpdate::Event::AlarmRaised ? QStringLiteral("raised")
                                                                     : QStringLiteral("cleared"),
                     update.alarm.module.isEmpty() ? QString() : QStringLiteral(" on module ") + update.alarm.module,
                     update.alarm.what, update.alarm.value));
}

void LoggerService::identify(const QString& fromInfo, const QStringList& infoLines)
{
    if (m_link.stack().isEmpty()) {
        QString problem;
        const QString id = StackIdentity(m_options.stateDir)
                               .choose(fromInfo, m_options.port, &problem)
                               .left(StackName::MaxLength);
        if (!problem.isEmpty())
            say(QStringLiteral("The stack id %1 is not kept: %2").arg(id, problem));
        if (fromInfo.isEmpty())
            say(QStringLiteral(
                    "\"info\" named no barcode or serial number; the stack is stored and published as %1")
                    .arg(id));
        m_link.setStack(id);
        say(QStringLiteral("The readings are stored under the stack %1").arg(id));
        if (m_pruner)
            m_pruner->pruneNow();
    }
    if (!m_publisher.enabled() || m_publisher.begun())
        return;
    try {
        m_publisher.begin(m_link.stack(), StackIdentity::device(infoLines));
    } catch (const AppError& error) {
        say(QStringLiteral("Cannot publish: %1").arg(error.text()));
    }
}

QString LoggerService::countsLine() const
{
    return QStringLiteral("Counts: %1 poll(s) started, %2 answered; %3 reading(s) read, %4 waiting for the "
                          "database; %5 module state(s) published, %6 message(s) acknowledged by the broker")
        .arg(m_counts.started())
        .arg(m_counts.answered())
        .arg(m_counts.readingsRead())
        .arg(m_database.waitingReadings())
        .arg(m_publisher.modulesPublished())
        .arg(m_publisher.acknowledged());
}

void LoggerService::stop(const QString& why)
{
    if (m_stopping)
        return;
    m_stopping = true;
    say(QStringLiteral("Stopping (%1)").arg(why));
    m_openRetry.stop();
    m_probe.cancel();
    m_link.poller().setInterval(0);
    m_link.session().reconnect().setEnabled(false);
    m_port.close();
    say(countsLine());
    const int waiting = m_database.waitingReadings();
    if (waiting > 0)
        say(QStringLiteral("%1 reading(s) wait for the database; they are stored at the next start").arg(waiting));
    m_stopTimeout.start(StopTimeoutMs);
    m_publisher.stop();
}
