/*
 * Turns stack updates into module and stack states and hands them to a broker client that is made
 * in begin(). Until then publishModules() and publishStack() each keep their newest input in a
 * slot of its own, and begin() empties both once the client is started. take() feeds these two
 * methods, joining what different replies tell into one state. After stop() whatever still comes
 * in is dropped, and stopped() tells that the end is reached.
 */
#include "LoggerPublisher.h"

#include "ModuleStateReader.h"
#include "core/updates/StackUpdate.h"

#include "core/mqtt/MqttClient.h"
#include "core/mqtt/StackPublisher.h"
#include "core/mqtt/StackTopics.h"

#include <QTimer>

// m_enabled is read from m_settings, not from the moved-from parameter; this relies on m_settings
// being declared first.
LoggerPublisher::LoggerPublisher(Settings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_enabled(!m_settings.options.broker.host.isEmpty())
{
    // The prefixes are checked now, not when the stack is first read.
    if (m_enabled)
        StackTopics(QStringLiteral("check"), m_settings.topicPrefix, m_settings.discoveryPrefix);
}

LoggerPublisher::~LoggerPublisher() = default;

void LoggerPublisher::begin(const QString& stackId, const StackDevice& device)
{
    if (!m_enabled || m_publisher || m_stopping)
        return;
    StackTopics topics(stackId, m_settings.topicPrefix, m_settings.discoveryPrefix);
    MqttOptions options = m_settings.options;
    options.availabilityTopic = topics.availability();
    m_client = std::make_unique<MqttClient>(options);
    connect(m_client.get(), &MqttClient::notice, this, &LoggerPublisher::event);
    connect(m_client.get(), &MqttClient::stopped, this, &LoggerPublisher::stopped);
    // Declared after m_client, the publisher is destroyed before the client it was given.
    m_publisher = std::make_unique<StackPublisher>(*m_client, topics, device);
    emit event(QStringLiteral("Publishing stack %1 under %2 to %3")
                   .arg(topics.stackId(), topics.prefix(), options.broker.url()));
    m_client->start();
    // m_publisher is set by now, so the held states go out instead of being held again.
    if (!m_heldModules.isEmpty())
        publishModules(std::exchange(m_heldModules, {}));
    if (m_heldFigures)
        publishStack(*std::exchange(m_heldFigures, std::nullopt));
}

void LoggerPublisher::publishModules(const QList<ModuleState>& modules)
{
    if (!m_enabled || m_stopping)
        return;
    if (!m_publisher) {
        // Replaced, not appended: two tables of 4 modules read before begin() leave 4 states held,
        // and they count as published only when they go out.
        m_heldModules = modules;
        return;
    }
    m_publisher->publishModules(modules);
    m_modulesPublished += quint64(modules.size());
}

void LoggerPublisher::publishStack(const StackFigures& figures)
{
    if (!m_enabled || m_stopping)
        return;
    if (!m_publisher) {
        m_heldFigures = figures;
        return;
    }
    m_publisher->publishStack(figures);
}

void LoggerPublisher::stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    if (!m_client) {
        // The zero timer lets stop() return before stopped() is emitted.
        QTimer::singleShot(0, this, &LoggerPublisher::stopped);
        return;
    }
    m_client->stop();
}

quint64 LoggerPublisher::acknowledged() const
{
    return m_client ? m_client->acknowledgedCount() : 0;
}

void LoggerPublisher::take(const StackUpdate& update)
{
    if (const auto* table = update.content<ModuleTableReading>()) {
        m_modules = table->modules;
        // The stack's figures follow with "stat", the poll's next reply.
        QList<ModuleState> modules = ModuleStateReader::read(m_modules, update.time);
        for (ModuleState& module : modules) {
            // A module without a "stat N" so far keeps what read() gave it.
            const auto health = m_moduleHealth.constFind(module.number);
            if (health != m_moduleHealth.cend())
                std::tie(module.cycles, module.healthPercent) = *health;
        }
        publishModules(modules);
    } else if (const auto* values = update.content<StatValues>()) {
        const QList<ModuleState> modules = ModuleStateReader::read(m_modules, update.time);
        StackFigures figures = ModuleStateReader::figures(*values, int(modules.size()), update.time);
        figures.healthPercent = m_systemHealth;
        publishStack(figures);
    } else if (const auto* stats = update.content<ModuleStats>()) {
        // Published with the module's next state.
        m_moduleHealth.insert(stats->module, {stats->cycles, stats->healthPercent});
    } else if (const auto* system = update.content<SystemHealth>()) {
        // Goes out with the next "stat" and stays in the later ones until another reading replaces
        // it.
        m_systemHealth = system->healthPercent;
    }
}
