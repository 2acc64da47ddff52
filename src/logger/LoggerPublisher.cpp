#include "LoggerPublisher.h"

#include "core/mqtt/MqttClient.h"
#include "core/mqtt/StackTopics.h"

#include <QTimer>

LoggerPublisher::LoggerPublisher(Settings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_enabled(!m_settings.options.broker.host.isEmpty()),
      m_output(m_settings.homeAssistant)
{
    // The prefixes are checked now, not when the stack is first read.
    if (m_enabled)
        StackTopics(QStringLiteral("check"), m_settings.topicPrefix, m_settings.discoveryPrefix);
    connect(&m_output, &HomeAssistantOutput::event, this, &LoggerPublisher::event);
}

LoggerPublisher::~LoggerPublisher() = default;

void LoggerPublisher::start()
{
    if (m_enabled)
        m_output.start();
}

std::unique_ptr<MqttClient> LoggerPublisher::makeClient(const StackTopics& topics)
{
    MqttOptions options = m_settings.options;
    options.availabilityTopic = topics.availability();
    auto client = std::make_unique<MqttClient>(options);
    connect(client.get(), &MqttClient::notice, this, &LoggerPublisher::event);
    connect(client.get(), &MqttClient::stopped, this, &LoggerPublisher::stopped);
    // Home Assistant says "online" there when it starts: it hears everything again.
    const QString status = topics.homeAssistantStatus();
    client->subscribe(status);
    connect(client.get(), &MqttClient::received, this, [this, status](const MqttMessage& message) {
        if (message.topic == status && message.payload == "online")
            m_output.homeAssistantOnline();
    });
    return client;
}

void LoggerPublisher::begin(const QString& stackId)
{
    if (!m_enabled || m_stopping || (m_client && stackId == m_stackId))
        return;
    const StackTopics topics(stackId, m_settings.topicPrefix, m_settings.discoveryPrefix);
    std::unique_ptr<MqttClient> given = std::exchange(m_client, makeClient(topics));
    m_stackId = stackId;
    emit event(QStringLiteral("Publishing stack %1 under %2 to %3")
                   .arg(topics.stackId(), topics.prefix(), m_settings.options.broker.url()));
    m_output.begin(topics, *m_client);
    if (!given) {
        m_client->start();
        return;
    }
    // The old id's client leaves first, its "offline" before the new one's
    // "online" where both name the same availability topic.
    m_acknowledgedBefore += given->acknowledgedCount();
    MqttClient* old = given.release();
    old->disconnect(this);
    connect(old, &MqttClient::notice, this, &LoggerPublisher::event);
    connect(old, &MqttClient::stopped, this, [this, old] {
        old->deleteLater();
        if (m_client && !m_stopping)
            m_client->start();
    });
    old->stop();
}

void LoggerPublisher::take(const StackUpdate& update)
{
    if (m_enabled && !m_stopping)
        m_output.take(update);
}

void LoggerPublisher::stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    // A client still waiting for the one it replaces has nothing to say.
    if (!m_client || m_client->state() == MqttClient::State::Stopped) {
        QTimer::singleShot(0, this, &LoggerPublisher::stopped);
        return;
    }
    m_client->stop();
}

quint64 LoggerPublisher::acknowledged() const
{
    return m_acknowledgedBefore + (m_client ? m_client->acknowledgedCount() : 0);
}
