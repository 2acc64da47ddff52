#pragma once

#include <QString>

#include <optional>

// What "info" tells of the device it describes, for Home Assistant's device
// blocks. Empty texts are left out.
struct StackDevice
{
    QString name;         // empty: "Battery stack <stack id>"
    QString manufacturer; // as "info" names it, where it does
    QString model;
    QString firmware;
    QString hardware; // the board's version
    QString serial;   // the barcode or serial number
    // The module the reply describes ("Device address"), where it names one.
    std::optional<int> address;

    bool operator==(const StackDevice&) const = default;
};
