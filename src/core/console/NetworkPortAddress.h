#pragma once

#include <QString>

// A console reached over the network, written where a serial port's name
// goes: `tcp://host:port` for a raw TCP serial bridge, `rfc2217://host:port`
// for a telnet COM-port server that also takes the line settings.
struct NetworkPortAddress
{
    enum class Protocol { RawTcp, Rfc2217 };

    Protocol protocol = Protocol::RawTcp;
    QString host;
    quint16 port = 0;

    // Whether `name` means a network console at all (well formed or not).
    static bool isNetworkName(const QString& name);
    // Whether `name` means a raw bridge, which keeps its own line settings.
    static bool isRawBridgeName(const QString& name);
    // The address `name` holds; throws the open error when it is not host and port.
    static NetworkPortAddress parse(const QString& name);
};
