#pragma once

#include <QString>

// The name under /dev/serial/by-id of a serial device: made from the adapter's
// maker, model and serial number, it stays the same when the adapter comes
// back as another /dev/ttyUSBn.
class StablePortName
{
public:
    static inline const QString ByIdFolder = QStringLiteral("/dev/serial/by-id");

    // The link in `folder` that leads to the same device as `port` (which must
    // exist now); `port` itself when it is such a link; empty when there is none.
    static QString of(const QString& port, const QString& folder = ByIdFolder);
};
