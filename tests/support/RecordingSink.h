#pragma once

#include "HomeAssistantRules.h"
#include "core/mqtt/MqttSink.h"

#include <QJsonDocument>
#include <QJsonObject>

// Keeps what an output publishes, as the broker would keep it: the latest
// retained message of each topic, an empty one removing it.
class RecordingSink : public MqttSink
{
public:
    void publish(const QList<MqttMessage>& messages) override
    {
        for (const MqttMessage& message : messages) {
            sent.append(message);
            if (message.payload.isEmpty())
                broker.remove(message.topic);
            else
                broker.insert(message.topic, {message.payload, message.retain});
        }
    }
    void sendAgain(const QStringList& topics) override { again += topics; }

    QJsonObject json(const QString& topic) const
    {
        return QJsonDocument::fromJson(broker.value(topic).payload).object();
    }
    // How often a topic was published.
    int count(const QString& topic) const
    {
        int n = 0;
        for (const MqttMessage& message : sent)
            n += message.topic == topic;
        return n;
    }

    QList<MqttMessage> sent;
    QMap<QString, HomeAssistantRules::Retained> broker;
    QStringList again;
};
