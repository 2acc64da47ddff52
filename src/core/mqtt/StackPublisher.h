#pragma once

#include "ModuleState.h"
#include "MqttMessage.h"
#include "StackDevice.h"
#include "StackFigures.h"
#include "StackTopics.h"

#include <QList>

class MqttClient;

// Publishes one stack's readings through the MQTT client: for each module its
// discovery configs, then its state; the stack's figures on their own. The
// client holds the latest of each and sends a config again only when it changed.
class StackPublisher
{
public:
    StackPublisher(MqttClient& client, StackTopics topics, StackDevice device);

    const StackTopics& topics() const { return m_topics; }

    // After a module table: the modules read.
    void publishModules(const QList<ModuleState>& modules);
    // After "stat", or whenever the figures change.
    void publishStack(const StackFigures& figures);

    // What publishModules() sends, discovery configs first.
    static QList<MqttMessage> moduleMessages(const StackTopics& topics, const StackDevice& device,
                                             const QList<ModuleState>& modules);

private:
    MqttClient& m_client;
    StackTopics m_topics;
    StackDevice m_device;
};
