#pragma once

#include <QByteArray>
#include <QString>

// One message for the broker.
struct MqttMessage
{
    QString topic;
    QByteArray payload;
    bool retain = true;

    bool operator==(const MqttMessage&) const = default;
};
