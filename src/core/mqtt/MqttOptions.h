#pragma once

#include "MqttBrokerAddress.h"

#include <QByteArray>
#include <QString>

// How the MQTT client reaches its broker and what it says when it comes and goes.
struct MqttOptions
{
    MqttBrokerAddress broker;
    // mqtts: the CA certificates the broker's certificate must chain to;
    // empty: the system's certificates.
    QString caFile;
    QString user;
    // Never logged, shown or written anywhere.
    QByteArray password;
    // Empty: the library makes one up for each connection.
    QString clientId;
    int keepAliveSeconds = 60;
    // Carries "online" while connected and, as the retained last will, "offline".
    // Empty: no availability is published.
    QString availabilityTopic;

    // The first line of a password file, without its line end. Throws AppError
    // naming the file, never what it holds.
    static QByteArray readPasswordFile(const QString& path);
};
