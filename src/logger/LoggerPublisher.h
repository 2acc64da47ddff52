#pragma once

#include "core/mqtt/HomeAssistantOutput.h"
#include "core/mqtt/MqttOptions.h"
#include "core/updates/MonitorOutput.h"

#include <QObject>

#include <memory>

class MqttClient;

// The logger's side of the broker: its Home Assistant output sees every
// update from the start; the broker's client is made once the stack's id is
// known (the topics and the last will name it), and made anew under a new id
// when a later "info" names the stack's barcode. Without a broker it does
// nothing.
class LoggerPublisher : public QObject, public MonitorOutput
{
    Q_OBJECT
public:
    struct Settings
    {
        MqttOptions options; // broker empty: no publishing
        QString topicPrefix;
        QString discoveryPrefix;
        HomeAssistantOutput::Settings homeAssistant;
    };

    // Throws AppError when the settings cannot work.
    LoggerPublisher(Settings settings, QObject* parent = nullptr);
    ~LoggerPublisher() override;

    bool enabled() const { return m_enabled; }
    // Reads what the output keeps in the state folder.
    void start();
    // Publishes under this stack id from now on; the same id again changes nothing.
    void begin(const QString& stackId);
    bool begun() const { return m_client != nullptr; }
    const QString& stackId() const { return m_stackId; }
    void take(const StackUpdate& update) override;

    // Says "offline" and leaves; stopped() follows (at once without a broker).
    void stop();
    // Module states handed to the broker's client, and messages it acknowledged.
    quint64 modulesPublished() const { return m_output.modulesPublished(); }
    quint64 acknowledged() const;

signals:
    void event(const QString& line);
    void stopped();

private:
    std::unique_ptr<MqttClient> makeClient(const StackTopics& topics);

    Settings m_settings;
    bool m_enabled = false;
    HomeAssistantOutput m_output;
    std::unique_ptr<MqttClient> m_client;
    QString m_stackId;
    // Messages acknowledged by clients given up for another id.
    quint64 m_acknowledgedBefore = 0;
    bool m_stopping = false;
};
