#pragma once

#include "core/console/ComPortSettings.h"

#include <QString>
#include <functional>
#include <optional>

class ComPort;

// What the "QVLVavAvurir Settings" dialog edits, as the operator typed it.
struct SerialLineOptions
{
    QString terminator;
    QString outputBufferSize;
    QString readIntervalTimeout;
    std::optional<FlowSummary> flowControl; // nothing chosen: left as it is
    std::optional<DtrControl> controlDtr;
    std::optional<RtsControl> controlRts;
    bool dsrSensitivity = false;
    bool outCtsFlow = false;
    bool outDsrFlow = false;
    bool txContinueOnXoff = false;
    bool xonXoffIn = false;
    bool xonXoffOut = false;

    static SerialLineOptions from(const QString& terminator, const ComPortSettings& port);

    // Applies in the dialog's order. A number that does not convert stops
    // there with an error; what came before it stays applied.
    void applyTo(ComPort& port, const std::function<void(const QString&)>& setTerminator) const;

    // The dialog's number rule: blanks first, a sign, decimal or "$"/"x"/"0x" hexadecimal.
    static int toInteger(const QString& text);
};
