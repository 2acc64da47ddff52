/*
 * Reads a broker address with QUrl in strict mode into host, port and TLS flag, and writes those
 * three back as text. Anything beyond scheme, host and port, such as a longer path or a query,
 * ends in an AppError.
 */
#include "MqttBrokerAddress.h"

#include "ground/AppError.h"

#include <QUrl>

MqttBrokerAddress MqttBrokerAddress::fromUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Said before anything else, and without the text, which may hold a password.
    if (trimmed.contains('@'))
        throw AppError(QStringLiteral("The MQTT broker address must not contain a user or password: "
                                      "give the user on its own and the password in a password file"));
    const QString form = QStringLiteral("The MQTT broker address \"%1\" is not of the form "
                                        "mqtt://host:port or mqtts://host:port")
                             .arg(trimmed);
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "mqtt" && scheme != "mqtts") || url.host().isEmpty() ||
        (!url.path().isEmpty() && url.path() != "/") || url.hasQuery() || url.hasFragment())
        throw AppError(form);
    MqttBrokerAddress address;
    address.tls = scheme == "mqtts";
    address.host = url.host();
    const int port = url.port(address.tls ? TlsPort : PlainPort);
    if (port <= 0 || port > 65535)
        throw AppError(form);
    address.port = quint16(port);
    return address;
}

QString MqttBrokerAddress::url() const
{
    const QString host = this->host.contains(':') ? '[' + this->host + ']' : this->host;
    return QStringLiteral("%1://%2:%3").arg(tls ? "mqtts" : "mqtt", host).arg(port);
}
