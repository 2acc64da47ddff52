/*
 * Recognises network console names by scheme and splits them into protocol, host and port. The two
 * name tests look at the scheme alone, so a malformed address still counts as a network name and
 * fails only in parse.
 */
#include "NetworkPortAddress.h"

#include "ground/AppError.h"

#include <QUrl>
#include <cerrno>

namespace {
const QString RawScheme = QStringLiteral("tcp");
const QString TelnetScheme = QStringLiteral("rfc2217");

QString schemeOf(const QString& name)
{
    const qsizetype end = name.indexOf(QLatin1String("://"));
    return end > 0 ? name.left(end).toLower() : QString();
}
} // namespace

bool NetworkPortAddress::isNetworkName(const QString& name)
{
    const QString scheme = schemeOf(name.trimmed());
    return scheme == RawScheme || scheme == TelnetScheme;
}

bool NetworkPortAddress::isRawBridgeName(const QString& name)
{
    return schemeOf(name.trimmed()) == RawScheme;
}

NetworkPortAddress NetworkPortAddress::parse(const QString& name)
{
    const QUrl url(name.trimmed(), QUrl::StrictMode);
    const int port = url.port();
    const QString path = url.path();
    // QUrl gives port -1 when none is written, so this refuses both a missing port and 0. A lone
    // "/" after the port is accepted.
    if (!isNetworkName(name) || !url.isValid() || url.host().isEmpty() || port <= 0 ||
        !url.userInfo().isEmpty() || !(path.isEmpty() || path == QLatin1String("/")) || url.hasQuery() ||
        url.hasFragment()) {
        throw AppError(QStringLiteral("Unable to open com port (Error: %1). '%2' is no network port: "
                                      "write tcp://host:port or rfc2217://host:port")
                           .arg(EINVAL)
                           .arg(name));
    }
    NetworkPortAddress address;
    // The check above leaves just two schemes, so whatever is not telnet is raw.
    address.protocol = schemeOf(name.trimmed()) == TelnetScheme ? Protocol::Rfc2217 : Protocol::RawTcp;
    address.host = url.host();
    address.port = quint16(port);
    return address;
}
