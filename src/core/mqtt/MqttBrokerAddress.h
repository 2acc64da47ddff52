#pragma once

#include <QString>

// Where the broker listens, written mqtt://host[:port] or mqtts://host[:port]
// (TLS). A user or password inside the address is refused: the password
// belongs in a password file, where no process list or journal shows it.
struct MqttBrokerAddress
{
    static constexpr quint16 PlainPort = 1883;
    static constexpr quint16 TlsPort = 8883;

    QString host;
    quint16 port = PlainPort;
    bool tls = false;

    // Throws AppError when the text is not such an address.
    static MqttBrokerAddress fromUrl(const QString& text);
    // The address written back, as notices name it.
    QString url() const;
};
