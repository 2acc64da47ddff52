#pragma once

#include <QSerialPort>
#include <QString>

// One sentence per QSerialPort error, for the status bar and the transcript.
QString serialErrorText(QSerialPort::SerialPortError error);
// Errors after which the device is gone and the port must be closed.
bool isDeviceLost(QSerialPort::SerialPortError error);
