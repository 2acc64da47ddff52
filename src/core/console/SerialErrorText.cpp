/*
 * Turns serial port failures into sentences for the operator. Errors reported by Qt go through
 * serialErrorText(), and isDeviceLost() tells which of them mean the connection is gone. A failed
 * open arrives as a system error number instead, and openErrorText() adds advice where the
 * operator can act on it.
 */
#include "SerialErrorText.h"

#include <QFileInfo>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

// Without a default label a compiler can warn when the enum has a value that is not handled here.
QString serialErrorText(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return QStringLiteral("No error");
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("The serial device does not exist");
    case QSerialPort::PermissionError:
        return QStringLiteral("The serial device is held by another program or access is denied");
    case QSerialPort::OpenError:
        return QStringLiteral("The serial device is already open");
    case QSerialPort::WriteError:
        return QStringLiteral("Writing to the serial device failed");
    case QSerialPort::ReadError:
        return QStringLiteral("Reading from the serial device failed; the device may have been removed");
    case QSerialPort::ResourceError:
        return QStringLiteral("The serial device has disappeared");
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("The serial device does not support this operation");
    case QSerialPort::TimeoutError:
        return QStringLiteral("The serial device did not respond in time");
    case QSerialPort::NotOpenError:
        return QStringLiteral("Port Not Open");
    case QSerialPort::UnknownError:
        break;
    }
    return QStringLiteral("Unknown serial device error");
}

// A failed read or write counts as a lost device just like a vanished one; a timeout or a refused
// open does not.
bool isDeviceLost(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
           error == QSerialPort::WriteError;
}

// Works from its arguments alone, so the text can be checked without a device or a particular
// account. EACCES with group "root" and no user, for instance, suggests 'sudo adduser $USER
// dialout'.
QString openErrorText(int code, const QString& port, const QString& user, const QString& group)
{
    const QString text = QStringLiteral("Unable to open com port (Error: %1)").arg(code);
    if (code == EACCES || code == EPERM) {
        // Debian's serial devices belong to dialout; a device of root's says nothing useful.
        const QString portGroup =
            group.isEmpty() || group == QLatin1String("root") ? QStringLiteral("dialout") : group;
        // All three values go in with one arg() call, so a '%' in a port name is not taken for a
        // placeholder.
        return text + QStringLiteral(". You may not open %1: join the %2 group with "
                                     "'sudo adduser %3 %2', then log out and in again")
                          .arg(port, portGroup, user.isEmpty() ? QStringLiteral("$USER") : user);
    }
    if (code == EBUSY)
        return text + QStringLiteral(". Another program holds %1: close it, then connect again").arg(port);
    return text;
}

QString openErrorText(int code, const QString& port)
{
    // The variable is only the fallback: access is decided by the effective user, whom USER need
    // not name. getpwuid() returns null for an id without an account entry.
    QString user = qEnvironmentVariable("USER");
    if (const passwd* entry = getpwuid(geteuid()))
        user = QString::fromLocal8Bit(entry->pw_name);
    // For a symbolic link QFileInfo gives the target's group; for a missing device it is empty,
    // which leads to dialout.
    return openErrorText(code, port, user, QFileInfo(port).group());
}
