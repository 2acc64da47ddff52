/*
 * Turns Qt serial port errors into sentences to show and, separately, decides which of them mean
 * the device is lost. The two functions keep no state and do not call each other, so a caller can
 * have the text of an error whether or not the port has to be closed.
 */
#include "SerialErrorText.h"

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
    // There is no default label, so a compiler that checks enum switches can warn when Qt gains an
    // error; until then such a value falls through to the general text.
    case QSerialPort::UnknownError:
        break;
    }
    return QStringLiteral("Unknown serial device error");
}

bool isDeviceLost(QSerialPort::SerialPortError error)
{
    // One failed read or write is enough to count as a loss, while a timeout or a refused open is
    // not.
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
           error == QSerialPort::WriteError;
}
