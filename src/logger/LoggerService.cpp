/*
 * Runs the logger from start to stop: it connects one port's monitor to the outputs, keeps the
 * port open, gives the readings a stack name and winds everything down. start() leads to
 * tryOpen(), which opens a serial port directly and a network port after a probe; onOpened() then
 * asks for "info" or starts polling. The answer comes back through onUpdate() to identify(), which
 * names the stack for the database and begins publishing. m_stopping, m_reconnecting and
 * m_openFailure steer the retries and what is said about them. After stop(), finished is reached
 * by the publisher's end or a timeout, and finishStorage() completes the database's part.
 */
#include "LoggerService.h"

#include "EventLog.h"
#include "StackIdentity.h"
#include "core/console/ConsoleCommands.h"
#include "core/console/NetworkPortAddress.h"
#include "core/console/Poller.h"
#include "core/records/StackName.h"
#include "core/mqtt/MqttBrokerAddress.h"
#include "core/notify/NotifyChannel.h"
#include "core/notify/NotifyChannels.h"
#include "core/notify/WaitingNoticeFile.h"
#include "core/program/CommandLine.h"

#include <QDir>

// Works from its arguments, because the constructor calls it while the members are still being
// initialized. Without a broker URL the broker's host stays empty, which LoggerPublisher takes as
// "do not publish".
LoggerPublisher::Settings LoggerService::publisherSettings(const LoggerOptions& options, const EventLog& log)
{
    LoggerPublisher::Settings settings;
    settings.topicPrefix = options.topic;
    settings.discoveryPrefix = options.discoveryPrefix;
    settings.homeAssistant = {options.intervalS, options.cellIntervalMin, options.stateDir, CommandLine::version()};
    if (options.mqttUrl.isEmpty())
        return settings;
    settings.options.broker = MqttBrokerAddress::fromUrl(options.mqttUrl);
    settings.options.caFile = options.mqttCaFile;
    settings.options.user = options.mqttUser;
    if (!options.mqttPasswordFile.isEmpty())
        settings.options.password = MqttOptions::readPasswordFile(
            options.mqttPasswordFile, [&log](const QString& text) { log.line(text); });
    // Only a warning: the password stays in the settings and is used all the same.
    if (!settings.options.password.isEmpty() && options.mqttUrl.startsWith(QLatin1String("mqtt://")))
        log.line(QStringLiteral("The broker password goes over mqtt:// unencrypted, readable on the network; "
                                "mqtts:// keeps it secret"));
    return settings;
}

// Wires everything but does not open the port; that waits for start(), when the intervals are set
// and a stack named by the options is known.
LoggerService::LoggerService(const LoggerOptions& options, const EventLog& log, QObject* parent)
    : QObject(parent), m_options(options), m_log(log), m_environment(options.stateDir), m_monitor(m_environment),
      m_link(m_monitor.addLink()), m_port(m_link.port()), m_latest(m_memory),
      m_database(options.database, m_environment), m_publisher(publisherSettings(options, log)),
      m_outputs(m_environment),
      m_waitingNotices(QDir(options.stateDir).filePath(QStringLiteral("notify-waiting.json"))),
      m_network(NetworkPortAddress::isNetworkName(options.port))
{
    // Starts from the port's present settings, so that only the port's name changes.
    ComPortSettings settings = m_port.settings();
    settings.port = options.port;
    m_port.setSettings(settings);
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
    m_outputs.alarms().setOptions(options.alarms);
    m_outputs.alarms().setFullChargeFile(QDir(options.stateDir).filePath(QStringLiteral("last-full-charge")));
    // Alarms before the broker: a module's problem goes out with its state.
    m_outputs.attachTo(m_monitor);
    m_monitor.addOutput(m_publisher);
    if (options.notify.any()) {
        Notifier::Settings settings;
        // The option is in minutes, the notifier counts seconds: 5 becomes 300.
        settings.quietS = options.notify.quietMin * 60;
        m_notifier = std::make_unique<Notifier>(settings);
        for (auto& channel : NotifyChannels::make(options.notify, m_environment))
            m_notifier->addChannel(std::move(channel));
        connect(m_notifier.get(), &Notifier::event, this, &LoggerService::say);
        m_monitor.addOutput(*m_notifier);
    }

    // A due retry goes through tryOpen(), not openNow(), so that a network port is probed again
    // each time. An unreachable address and a failed open end in the same openFailed(), which
    // schedules the next try.
    connect(&m_openRetry, &RetryBackoff::due, this, &LoggerService::tryOpen);
    connect(&m_probe, &NetworkProbe::reachable, this, &LoggerService::openNow);
    connect(&m_probe, &NetworkProbe::unreachable, this, &LoggerService::openFailed);
    // Keeps a broker that does not answer from holding up the end: finished then follows from this
    // timer instead of the publisher's stopped().
    m_stopTimeout.setSingleShot(true);
    connect(&m_stopTimeout, &QTimer::timeout, this, &LoggerService::finished);

    connect(&m_port, &ComPort::opened, this, &LoggerService::onOpened);
    connect(&m_port, &ComPort::deviceLost, this, &LoggerService::onDeviceLost);
    connect(&m_link.session(), &ConsoleSession::notice, this, &LoggerService::say);
    connect(&m_link.session(), &ConsoleSession::failed, this, &LoggerService::say);
    connect(&m_link.poller(), &Poller::failed, this, &LoggerService::say);
    connect(&m_link.poller(), &Poller::notice, this, &LoggerService::say);
    connect(&m_link.poller(), &Poller::pollStarted, this, [this] { m_counts.pollStarted(); });
    connect(&m_monitor, &StackMonitor::problem, this, &LoggerService::say);
    connect(&m_monitor, &StackMonitor::updated, this, &LoggerService::onUpdate);
    connect(&m_database, &ReadingDatabase::event, this, &LoggerService::say);
    // A pruning that removed nothing is not worth a journal line.
    connect(&m_database, &ReadingDatabase::pruned, this, [this](int rows, int days) {
        if (rows > 0)
            say(QStringLiteral("Pruned %1 row(s) of the stack %2 older than %3 days")
                    .arg(rows)
                    .arg(m_link.stack())
                    .arg(days));
    });
    connect(&m_publisher, &LoggerPublisher::event, this, &LoggerService::say);
    connect(&m_publisher, &LoggerPublisher::stopped, this, &LoggerService::finished);
}

LoggerService::~LoggerService()
{
    // The port may still signal while the members are being destroyed, for instance when it
    // closes; its signals must not reach slots that use members already gone.
    m_port.disconnect(this);
}

void LoggerService::say(const QString& line)
{
    m_log.line(line);
}

// The order matters: waiting notices, intervals, database and a stack name from the options are in
// place before tryOpen(), since an opened port leads to readings that need them.
void LoggerService::start()
{
    // The last three texts are filled in by one arg() call, so a "%4" inside the database's name
    // is not taken for the folder's place.
    say(QStringLiteral("qvl-battery-logger started: port %1, every %2 s, database %3%4%5")
            .arg(m_options.port)
            .arg(m_options.intervalS)
            .arg(m_database.name(),
                 m_options.exportDir.isEmpty() ? QString() : QStringLiteral(", CSV files in ") + m_options.exportDir,
                 m_options.mqttUrl.isEmpty() ? QStringLiteral(", no broker")
                                             : QStringLiteral(", broker ") + m_options.mqttUrl));
    if (m_notifier)
        say(QStringLiteral("Alarms are sent by %1")
                .arg(m_notifier->channelNames().join(QStringLiteral(", "))));
    // Not fatal here: the failure is reported and the start goes on.
    if (!QDir().mkpath(m_options.stateDir))
        say(QStringLiteral("Cannot make the state folder %1").arg(m_options.stateDir));
    if (m_notifier) {
        QString problem;
        // Both texts can be filled, for instance when something was restored but not without a
        // problem; empty ones are skipped.
        const QString restored = WaitingNoticeFile(m_waitingNotices).restore(*m_notifier, &problem);
        for (const QString& line : {problem, restored}) {
            if (!line.isEmpty())
                say(line);
        }
    }
    // Just one side may reconnect. A serial port is left to the session; for a network port the
    // session's reconnect is off and onDeviceLost() schedules the tries here.
    m_link.session().reconnect().setEnabled(!m_network);
    m_link.poller().setInterval(m_options.intervalS);
    m_link.poller().setCellInterval(m_options.cellIntervalMin);
    m_link.poller().setHealthInterval(m_options.healthMin);
    m_database.start();
    // Every reading carries its stack; a stack named by the options needs no "info".
    if (!m_options.stack.isEmpty())
        nameStack(m_options.stack);
    m_publisher.start();
    tryOpen();
}

// Called at the start and by every due retry. The checks make a retry that comes late harmless: it
// neither opens an open port again nor starts a second probe beside a running one.
void LoggerService::tryOpen()
{
    if (m_stopping || m_port.connected() || m_probe.running())
        return;
    // The probe answers later by a signal, so this returns before it is known whether the address
    // can be reached.
    if (m_network)
        m_probe.start(m_options.port);
    else
        openNow();
}

// Checks again although tryOpen() did: between the probe's start and its answer stop() may have
// been called or the port opened.
void LoggerService::openNow()
{
    if (m_stopping || m_port.connected())
        return;
    try {
        // Success is reported by the port's opened signal, which runs onOpened(); a failure is
        // thrown and becomes a retry.
        m_port.open();
    } catch (const AppError& error) {
        openFailed(error.text());
    }
}

void LoggerService::openFailed(const QString& reason)
{
    if (m_stopping)
        return;
    // Says a reason once, not at every try: "busy", "busy", "not found" gives two lines. While
    // reconnecting it says nothing, as onDeviceLost() has already announced the tries.
    if (reason != m_openFailure && !m_reconnecting)
        say(QStringLiteral("Cannot open %1: %2; trying again every %3 s")
                .arg(m_options.port, reason)
                .arg(OpenRetryMs / 1000));
    m_openFailure = reason;
    m_openRetry.schedule();
}

// Runs at the first opening and after each reconnect, so everything here must bear being repeated.
void LoggerService::onOpened()
{
    // Forgetting the last failure lets the same reason be said again if the port fails anew after
    // having been open.
    m_openRetry.reset();
    m_openFailure.clear();
    say(m_reconnecting ? QStringLiteral("Reconnected to %1").arg(m_options.port)
                       : QStringLiteral("Port %1 open").arg(m_options.port));
    // Cleared only after the line above has used it; from here openFailed() speaks again.
    m_reconnecting = false;
    if (m_options.wake) {
        // What is asked below goes out once the set speed is back.
        try {
            // A failed wake-up is reported and does not keep the stack from being asked.
            m_link.session().wakeUp().start();
        } catch (const AppError& error) {
            say(error.text());
        }
    }
    // Without a broker "info" serves only to name the stack, so a stack that already has a name is
    // polled at once.
    if (!m_publisher.enabled() && !m_link.stack().isEmpty()) {
        m_link.poller().startFirstPoll();
        return;
    }
    // The stack's id comes first: the readings are stored under it and the
    // broker's topics are named by it. Its reply (or silence) starts the
    // first poll. Asked at every opening while publishing: the console behind
    // the port may have changed, or answer now.
    askInfo();
}

void LoggerService::askInfo()
{
    // Set back before sending, so that a send that fails also waits for InfoRetryPolls more polls
    // before the next attempt.
    m_pollsSinceInfo = 0;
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
    // Makes openFailed() keep quiet and onOpened() say "Reconnected" instead of "open".
    m_reconnecting = true;
    m_openRetry.schedule();
}

// Gets the monitor's updates and acts on "info", on its silence, on "stat" and on alarms. Each
// "stat" counts as one poll while publishing without an "info" read; when the count reaches
// InfoRetryPolls, "info" is asked again and askInfo() starts the count anew.
void LoggerService::onUpdate(const StackUpdate& update)
{
    // The stack's id comes with "info", or not at all from a console that
    // does not answer it.
    if (const auto* info = update.content<DeviceInfo>()) {
        // Never set back, so one reply ends the asking between polls; onOpened() still asks after
        // a reconnect.
        m_infoRead = true;
        identify(StackIdentity::fromInfo(info->lines));
    } else if (update.event == StackUpdate::Event::ConsoleSilent && update.command == ConsoleCommands::Info) {
        // Silence is handled like a reply without a barcode: the empty text makes identify() keep
        // the present name or choose one.
        identify(QString());
    } else if (update.content<StatValues>() && m_publisher.enabled() && !m_infoRead &&
               ++m_pollsSinceInfo >= InfoRetryPolls) {
        // A console that did not answer "info" is asked again between polls:
        // the stack's id and details come with it.
        QTimer::singleShot(0, this, &LoggerService::askInfo);
    } else if (update.event == StackUpdate::Event::AlarmRaised ||
               update.event == StackUpdate::Event::AlarmCleared) {
        // An alarm that names no module leaves out "on module".
        say(QStringLiteral("Alarm %1%2: %3 (%4)")
                .arg(update.event == StackUpdate::Event::AlarmRaised ? QStringLiteral("raised")
                                                                     : QStringLiteral("cleared"),
                     update.alarm.module.isEmpty() ? QString() : QStringLiteral(" on module ") + update.alarm.module,
                     update.alarm.what, update.alarm.value));
    }
}

// Settles the stack's id, in this order: the option, whatever "info" says; the present name, if
// "info" gave nothing; otherwise what StackIdentity chooses from the reply and the port. So a
// stack already named A stays A when the console is silent, while a barcode read later can rename
// it.
void LoggerService::identify(const QString& fromInfo)
{
    QString id = m_options.stack;
    if (id.isEmpty()) {
        // Once named, only a barcode read later names the stack anew.
        if (fromInfo.trimmed().isEmpty() && !m_link.stack().isEmpty())
            id = m_link.stack();
        else {
            QString problem;
            // Cut to the longest allowed name here, before the id is used, so that the database
            // and the broker's topics get the same text.
            id = StackIdentity(m_options.stateDir).choose(fromInfo, m_options.port, &problem).left(StackName::MaxLength);
            if (!problem.isEmpty())
                say(QStringLiteral("The stack id %1 is not kept: %2").arg(id, problem));
            if (fromInfo.isEmpty())
                say(QStringLiteral("\"info\" named no barcode or serial number; the stack is %1 as %2")
                        .arg(m_publisher.enabled() ? QStringLiteral("published") : QStringLiteral("stored"), id));
        }
    }
    // An unchanged id is not set again; otherwise each reconnect would repeat the journal line and
    // the pruning.
    if (id != m_link.stack())
        nameStack(id);
    // Nothing to do without a broker or when already publishing under this id; a changed id goes
    // on to begin().
    if (!m_publisher.enabled() || (m_publisher.begun() && id == m_publisher.stackId()))
        return;
    // A failure to publish is reported and leaves the storing of readings as it is.
    try {
        m_publisher.begin(id);
    } catch (const AppError& error) {
        say(QStringLiteral("Cannot publish: %1").arg(error.text()));
    }
}

// Used for a name from the options and for one found by identify(). With keepDays at 0 nothing is
// pruned and the rows are kept without limit.
void LoggerService::nameStack(const QString& id)
{
    m_link.setStack(id);
    say(QStringLiteral("The readings are stored under the stack %1").arg(id));
    // Pruned on the archive's thread, never here.
    if (m_options.keepDays > 0)
        m_database.prune(m_options.keepDays, id);
}

// A snapshot: stop() takes it before the database and the broker are wound down, so readings
// stored or messages acknowledged during the end are not in it.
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

// Later calls return at once, so the first reason is the one in the journal. The flag is set
// before anything is closed, because tryOpen(), openFailed() and onDeviceLost() check it and would
// otherwise start new tries.
void LoggerService::stop(const QString& why)
{
    if (m_stopping)
        return;
    m_stopping = true;
    say(QStringLiteral("Stopping (%1)").arg(why));
    m_openRetry.cancel();
    m_probe.cancel();
    m_link.poller().setInterval(0);
    // Off before the port is closed, so that the session does not try to bring the connection
    // back.
    m_link.session().reconnect().setEnabled(false);
    m_port.close();
    say(countsLine());
    // The database's end runs beside the broker's; finishStorage() waits for it.
    m_database.beginStop();
    // Started before the publisher is told to stop, so the whole of its farewell falls under the
    // time limit.
    m_stopTimeout.start(StopTimeoutMs);
    m_publisher.stop();
}

// The counterpart of the restore in start(): notices not yet sent go to the same file in the state
// folder. Returns what keep() reports for the caller to use, or an empty text when there is no
// notifier.
QString LoggerService::keepWaitingNotices()
{
    if (!m_notifier)
        return QString();
    return WaitingNoticeFile(m_waitingNotices)
        .keep(m_notifier->waitingNotices(), QStringLiteral("at the next start"));
}

// Completes what beginStop() began and blocks until the database is done, so it belongs after
// stop(). The account is both written to the journal, if it has a text, and returned to the
// caller.
ExitAccount LoggerService::finishStorage()
{
    const ExitAccount account = m_database.finish();
    if (!account.text().isEmpty())
        say(account.text());
    return account;
}
