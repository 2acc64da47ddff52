/*
 * Turns one stack's readings into MQTT messages and hands them to the client. Topics and device
 * are fixed at construction; the message texts come from HomeAssistantDiscovery and StateMessages.
 */
#include "StackPublisher.h"

#include "HomeAssistantDiscovery.h"
#include "MqttClient.h"
#include "StateMessages.h"

// The client is held by reference, so it must outlive the publisher.
StackPublisher::StackPublisher(MqttClient& client, StackTopics topics, StackDevice device)
    : m_client(client), m_topics(std::move(topics)), m_device(std::move(device))
{
}

void StackPublisher::publishModules(const QList<ModuleState>& modules)
{
    m_client.publish(moduleMessages(m_topics, m_device, modules));
}

void StackPublisher::publishStack(const StackFigures& figures)
{
    const MqttMessage message = StateMessages::stack(m_topics, figures);
    m_client.publish(message.topic, message.payload, message.retain);
}

QList<MqttMessage> StackPublisher::moduleMessages(const StackTopics& topics, const StackDevice& device,
                                                  const QList<ModuleState>& modules)
{
    QList<MqttMessage> messages;
    // Configs before states: Home Assistant takes a state only for a sensor it knows.
    for (const ModuleState& module : modules)
        messages += HomeAssistantDiscovery::moduleSensors(topics, device, module);
    // A loop of its own, so that the configs of all modules precede the first state: for modules 1
    // and 2 the order is configs 1, configs 2, state 1, state 2.
    for (const ModuleState& module : modules)
        messages += StateMessages::module(topics, module);
    return messages;
}
