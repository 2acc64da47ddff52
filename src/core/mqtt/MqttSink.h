#pragma once

#include "MqttMessage.h"

#include <QList>
#include <QStringList>

// Where messages for the broker go: the client, or what a test keeps.
class MqttSink
{
public:
    virtual ~MqttSink() = default;
    // Retained messages replace the last of their topic.
    virtual void publish(const QList<MqttMessage>& messages) = 0;
    // The last message of each topic goes out again, even where the broker has it.
    virtual void sendAgain(const QStringList& topics) = 0;
};
