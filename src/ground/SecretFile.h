#pragma once

#include <QByteArray>
#include <QString>

// A secret kept in a file of its own (a password, a token), so that it never
// stands on a command line or in a config file that others may read.
class SecretFile
{
public:
    // The first line of the file, without its line end. `what` names the file
    // in errors ("the MQTT password file"); an error names the path, never
    // what the file holds. Throws AppError when it cannot be read or is empty.
    static QByteArray read(const QString& path, const QString& what);
};
