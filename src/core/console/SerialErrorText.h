#pragma once

#include <QSerialPort>
#include <QString>

// One sentence per QSerialPort error, for the status bar and the transcript.
QString serialErrorText(QSerialPort::SerialPortError error);
// Errors after which the device is gone and the port must be closed.
bool isDeviceLost(QSerialPort::SerialPortError error);

// The text of a port that would not open: the system's code as the description
// gives it, and for the two causes a Linux user meets what to do: no right to
// the port (13, join its group) or another program holding it (16).
QString openErrorText(int code, const QString& port, const QString& user, const QString& group);
// The same with the user running the program and the port's own group.
QString openErrorText(int code, const QString& port);
