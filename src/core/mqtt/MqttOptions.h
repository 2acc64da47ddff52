#pragma once

#include <functional>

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
    // naming the file, never what it holds. A file open to other users is made
    // private first (`notice` hears of it) or, when it cannot be, refused.
    static QByteArray readPasswordFile(const QString& path,
                                       const std::function<void(const QString&)>& notice = {});
};
