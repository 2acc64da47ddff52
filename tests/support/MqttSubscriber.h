#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

class MosquittoBroker;

// Watches a broker with mosquitto_sub, as a home-automation system would:
// every message that arrives, with its topic and retained flag.
class MqttSubscriber
{
public:
    struct Message
    {
        QString topic;
        QByteArray payload;
        bool retained = false;
    };

    // Subscribes to everything under the filter and returns once subscribed.
    explicit MqttSubscriber(MosquittoBroker& broker, const QString& filter = "#");
    ~MqttSubscriber();

    bool subscribed() const { return m_subscribed; }
    // Waits, with events running, until a message on the topic with this payload
    // (any payload when empty) has arrived.
    bool waitFor(const QString& topic, const QByteArray& payload = {}, int ms = 15000);
    // The messages that arrived on a topic, oldest first.
    QList<Message> on(const QString& topic);
    // The newest message on a topic, or an empty one.
    Message latest(const QString& topic);
    const QList<Message>& messages();

private:
    void take();

    QProcess m_process;
    QByteArray m_pending;
    QList<Message> m_messages;
    bool m_subscribed = false;
    bool m_probeSeen = false;
};
