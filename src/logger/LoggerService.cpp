/*
 * Ties port, poller, interpreter, database and publisher together by signals; little here calls
 * the next step directly. An opened port leads to "info" or the first poll, and the interpreter's
 * signals then bring the replies back to the slots below. A unit reply goes to the database, to
 * the day's CSV file and to the broker, and "stat" adds the stack's figures. A failed or lost port
 * is tried again by a timer. m_stopping, set first in stop(), keeps late signals from opening the
 * port again.
 */
#include "LoggerService.h"

#include "core/export/CsvExporter.h"
#include "core/console/NetworkPortAddress.h"
#include "core/mqtt/MqttBrokerAddress.h"
#include "EventLog.h"
#include "ModuleStateReader.h"
#include "StackIdentity.h"

#include <QDir>

namespace {
const QString InfoCommand = QStringLiteral("info");
}

LoggerPublisher::Settings LoggerService::publisherSettings(const LoggerOptions& options)
{
    LoggerPublisher::Settings settings;
    settings.topicPrefix = options.topic;
    settings.discoveryPrefix = options.discoveryPrefix;
    // Without a URL the broker stays empty, which leaves the publisher disabled; the prefixes are
    // then not used.
    if (options.mqttUrl.isEmpty())
        return settings;
    settings.options.broker = MqttBrokerAddress::fromUrl(options.mqttUrl);
    settings.options.caFile = options.mqttCaFile;
    settings.options.user = options.mqttUser;
    if (!options.mqttPasswordFile.isEmpty())
        settings.options.password = MqttOptions::readPasswordFile(options.mqttPasswordFile);
    return settings;
}

// Members are built in the order the class declares them, not in the order of this list. What is
// handed to another member must be declared before it: the port before the session, the session
// before the poller, the stores before the interpreter.
LoggerService::LoggerService(const LoggerOptions& options, const EventLog& log, QObject* parent)
    : QObject(parent), m_options(options), m_log(log), m_environment(options.stateDir), m_session(m_port),
      m_poller(m_session), m_unusedSession(options.stateDir, QStringLiteral("qvl-logger-unused")),
      m_unusedStore(m_unusedSession), m_stores(m_memory, m_unusedStore),
      m_interpreter(m_session, m_stores, m_memory, m_environment), m_database(options.database, m_environment),
      m_publisher(publisherSettings(options)), m_network(NetworkPortAddress::isNetworkName(options.port))
{
    // Changes the port's name and leaves its other settings as they were.
    ComPortSettings settings = m_port.settings();
    settings.port = options.port;
    m_port.setSettings(settings);
    m_memory.open();
    m_stores.update(false);

    // Repeats until onOpened() or stop() ends it, while the stop timeout below fires once.
    m_openRetry.setInterval(OpenRetryMs);
    connect(&m_openRetry, &QTimer::timeout, this, &LoggerService::tryOpen);
    connect(&m_probe, &NetworkProbe::reachable, this, &LoggerService::openNow);
    // An unreachable network port takes the same path as a failed open(), so both are reported and
    // retried alike.
    connect(&m_probe, &NetworkProbe::unreachable, this, &LoggerService::openFailed);
    m_stopTimeout.setSingleShot(true);
    connect(&m_stopTimeout, &QTimer::timeout, this, &LoggerService::finished);

    connect(&m_port, &ComPort::afterOpen, this, &LoggerService::onOpened);
    connect(&m_port, &ComPort::deviceLost, this, &LoggerService::onDeviceLost);
    connect(&m_session, &ConsoleSession::notice, this, &LoggerService::say);
    connect(&m_session, &ConsoleSession::failed, this, &LoggerService::say);
    connect(&m_session, &ConsoleSession::noReply, this, &LoggerService::onNoReply);
    connect(&m_poller, &Poller::failed, this, &LoggerService::say);
    connect(&m_poller, &Poller::pollStarted, this, [this] { m_counts.pollStarted(); });
    connect(&m_interpreter, &ReplyInterpreter::commandAnswered, &m_poller, &Poller::markAnswered);
    connect(&m_interpreter, &ReplyInterpreter::commandUnknown, &m_poller, &Poller::markUnknown);
    connect(&m_interpreter, &ReplyInterpreter::problem, this, &LoggerService::say);
    connect(&m_interpreter, &ReplyInterpreter::infoReceived, this, &LoggerService::onInfo);
    connect(&m_interpreter, &ReplyInterpreter::moduleTableRead, this, &LoggerService::onModuleTable);
    // One reply is gathered in m_reply: cleared at its start, filled reading by reading, and used
    // as a whole in onReplyStored().
    connect(&m_interpreter, &ReplyInterpreter::unitReplyStarted, this, [this] { m_reply.clear(); });
    connect(&m_interpreter, &ReplyInterpreter::readingStored, this,
            [this](const UnitRecord& record) { m_reply.append(record); });
    connect(&m_interpreter, &ReplyInterpreter::unitReplyStored, this, &LoggerService::onReplyStored);
    connect(&m_interpreter, &ReplyInterpreter::statReceived, this, &LoggerService::onStat);
    connect(&m_database, &ReadingDatabase::event, this, &LoggerService::say);
    connect(&m_publisher, &LoggerPublisher::event, this, &LoggerService::say);
    connect(&m_publisher, &LoggerPublisher::stopped, this, &LoggerService::finished);
}

LoggerService::~LoggerService()
{
    // The members are destroyed after this body; a signal from the port during that time would
    // reach a service already half gone.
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
    // A missing state folder is reported, but does not keep the service from starting.
    if (!QDir().mkpath(m_options.stateDir))
        say(QStringLiteral("Cannot make the state folder %1").arg(m_options.stateDir));
    // A serial port is reopened by the session. A network port is left to the retry timer here,
    // which probes it before each attempt.
    m_session.reconnect().setEnabled(!m_network);
    m_poller.setInterval(m_options.intervalS);
    // Started before the port, so that it is running when the first reply is stored.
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
    // Asked again because the probe answers later, when the service may be stopping or the port
    // open already.
    if (m_stopping || m_port.connected())
        return;
    try {
        // Success is handled in onOpened(), through the port's afterOpen signal.
        m_port.open();
    } catch (const AppError& error) {
        openFailed(error.text());
    }
}

void LoggerService::openFailed(const QString& reason)
{
    if (m_stopping)
        return;
    // A reason is said once until it changes: "refused", "refused", "timed out" gives two lines.
    // While reconnecting nothing is said, as onDeviceLost() has announced the attempts.
    if (reason != m_openFailure && !m_reconnecting)
        say(QStringLiteral("Cannot open %1: %2; trying again every %3 s")
                .arg(m_options.port, reason)
                .arg(OpenRetryMs / 1000));
    m_openFailure = reason;
    // Starting a running timer would begin its interval anew and put off the next attempt.
    if (!m_openRetry.isActive())
        m_openRetry.start();
}

void LoggerService::onOpened()
{
    m_openRetry.stop();
    m_openFailure.clear();
    say(m_reconnecting ? QStringLiteral("Reconnected to %1").arg(m_options.port)
                       : QStringLiteral("Port %1 open").arg(m_options.port));
    // Cleared after the message above has used it; from here on a failed open is reported again.
    m_reconnecting = false;
    // "info" is sent once in the service's life. After a reconnect, or without a broker, polling
    // begins directly.
    if (m_infoAsked || !m_publisher.enabled()) {
        m_poller.startFirstPoll();
        return;
    }
    // The stack's id comes first: the broker's topics are named by it. Its
    // reply (or silence) starts the first poll.
    m_infoAsked = true;
    try {
        m_session.send(InfoCommand);
    } catch (const AppError& error) {
        say(error.text());
    }
}

void LoggerService::onDeviceLost(const QString& reason)
{
    // A serial port's reconnect says "Connection lost ..." itself.
    if (m_session.reconnect().enabled() || m_stopping)
        return;
    say(QStringLiteral("Connection lost: %1. Trying to reconnect every %2 s").arg(reason).arg(OpenRetryMs / 1000));
    // Silences openFailed() and makes onOpened() say "Reconnected". The first new attempt comes
    // one interval from now.
    m_reconnecting = true;
    m_openRetry.start();
}

void LoggerService::onInfo(const QStringList& lines)
{
    beginPublishing(StackIdentity::fromInfo(lines), lines);
}

void LoggerService::onNoReply(const QString& command)
{
    // Silence to "info" still has to give the stack a name, so the id is chosen without one from
    // the reply.
    if (command == InfoCommand)
        beginPublishing(QString(), {});
}

void LoggerService::beginPublishing(const QString& fromInfo, const QStringList& infoLines)
{
    // The first id stays for the whole run, since the topics are named by it.
    if (!m_publisher.enabled() || m_publisher.begun())
        return;
    QString problem;
    const QString id = StackIdentity(m_options.stateDir).choose(fromInfo, m_options.port, &problem);
    // An id that could not be kept is used all the same; the problem is just reported.
    if (!problem.isEmpty())
        say(QStringLiteral("The stack id %1 is not kept: %2").arg(id, problem));
    if (fromInfo.isEmpty())
        say(QStringLiteral("\"info\" named no barcode or serial number; the stack is published as %1").arg(id));
    try {
        m_publisher.begin(id, StackIdentity::device(infoLines));
    } catch (const AppError& error) {
        say(QStringLiteral("Cannot publish: %1").arg(error.text()));
    }
}

void LoggerService::onModuleTable(const QList<UnitReading>& rows)
{
    // Kept for two later slots: onReplyStored() makes the module states from these rows, and
    // onStat() counts the modules in them.
    m_rows = rows;
}

void LoggerService::onReplyStored()
{
    // The first reading's time goes to the broker, so that its states match the stored readings.
    // An empty reply has none and takes the clock's.
    const QDateTime time = m_reply.isEmpty() ? m_environment.now() : m_reply.first().created;
    m_counts.tableRead(int(m_reply.size()));
    m_database.store(m_reply);
    if (!m_options.exportDir.isEmpty())
        exportDayFile();
    // The stack's figures follow with "stat", the poll's next reply.
    m_publisher.publishModules(ModuleStateReader::read(m_rows, time));
}

void LoggerService::onStat(const StatValues& values)
{
    m_counts.statRead();
    const QList<ModuleState> modules = ModuleStateReader::read(m_rows, m_environment.now());
    m_publisher.publishStack(ModuleStateReader::figures(values, int(modules.size()), m_environment.now()));
}

void LoggerService::exportDayFile()
{
    // Named by today's date, so the first reply after midnight goes to a new file.
    const QString path = QDir(m_options.exportDir).filePath(CsvExporter::fileName(m_environment.now().date()));
    try {
        // Thrown to reach the catch below, so that a missing folder is also said once.
        if (!QDir().mkpath(m_options.exportDir))
            throw AppError(QStringLiteral("Cannot make the export folder %1").arg(m_options.exportDir));
        CsvExporter::exportTo(path, m_memory, ExportQuote);
        // Two polls with a full disk and then a good one give two lines: the error, and this one.
        if (!m_exportFailure.isEmpty())
            say(QStringLiteral("Writing %1 again").arg(path));
        m_exportFailure.clear();
    } catch (const AppError& error) {
        // Said once until it changes: a full disk is not news every poll.
        if (error.text() != m_exportFailure)
            say(error.text());
        m_exportFailure = error.text();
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
    // Set before the port is closed, so that a loss reported by closing does not start the retry
    // timer.
    m_stopping = true;
    say(QStringLiteral("Stopping (%1)").arg(why));
    m_openRetry.stop();
    m_probe.cancel();
    m_poller.setInterval(0);
    // Switched off before close(), or the session could take the closed port for a lost one.
    m_session.reconnect().setEnabled(false);
    m_port.close();
    // Taken before the publisher stops, so what the broker acknowledges during the farewell is not
    // in these counts.
    say(countsLine());
    const int waiting = m_database.waitingReadings();
    if (waiting > 0)
        say(QStringLiteral("%1 reading(s) wait for the database; they are stored at the next start").arg(waiting));
    // Started before the publisher is asked to stop: finished() then comes after StopTimeoutMs
    // even if the broker does not answer.
    m_stopTimeout.start(StopTimeoutMs);
    m_publisher.stop();
}
