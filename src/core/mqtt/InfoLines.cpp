/*
 * Turns the lines of an "info" reply into a device description: StackName splits them into pairs,
 * each value goes through DeviceText::plain, and its key picks the field to fill. Unknown keys are
 * passed over, and a field without a usable value keeps its default.
 */
#include "InfoLines.h"

#include "DeviceText.h"
#include "core/records/StackName.h"

QList<QPair<QString, QString>> InfoLines::keyValues(const QStringList& lines)
{
    return StackName::infoValues(lines);
}

StackDevice InfoLines::device(const QStringList& lines)
{
    StackDevice device;
    for (const auto& [key, raw] : keyValues(lines)) {
        const QString value = DeviceText::plain(raw);
        if (value.isEmpty() || value == QLatin1String("-"))
            continue;
        // A later line replaces an earlier one, but a serial number only fills an empty field:
        // "serial" A and "barcode" B leave B in either order.
        if (key == QLatin1String("manufacturer"))
            device.manufacturer = value;
        else if (key == QLatin1String("device name"))
            device.model = value;
        else if (key == QLatin1String("main soft version"))
            device.firmware = value;
        else if (key == QLatin1String("board version"))
            device.hardware = value;
        else if (key == QLatin1String("barcode") ||
                 (device.serial.isEmpty() && (key == QLatin1String("serial number") ||
                                              key == QLatin1String("serial") || key == QLatin1String("sn"))))
            device.serial = value;
        else if (key == QLatin1String("device address")) {
            bool ok = false;
            const int address = value.toInt(&ok);
            if (ok && address >= 0)
                device.address = address;
        }
    }
    return device;
}
