/*
 * Turns port settings into the texts and choices a dialog edits, and applies them to a port again
 * step by step. The numbers stay texts until applyTo() converts them, so a bad one shows up only
 * then, as an AppError.
 */
#include "SerialLineOptions.h"

#include "ground/AppError.h"
#include "core/console/ComPort.h"
#include "SettingsFormats.h"

SerialLineOptions SerialLineOptions::from(const QString& terminator, const ComPortSettings& port)
{
    SerialLineOptions o;
    o.terminator = terminator;
    o.outputBufferSize = QString::number(port.outputSize);
    o.readIntervalTimeout = QString::number(port.readInterval);
    const FlowSummary summary = port.flowSummary();
    o.flowControl = summary == FlowSummary::Custom ? FlowSummary::None : summary;
    o.controlDtr = port.controlDtr;
    o.controlRts = port.controlRts;
    o.dsrSensitivity = port.dsrSensitivity;
    o.outCtsFlow = port.outCtsFlow;
    o.outDsrFlow = port.outDsrFlow;
    o.txContinueOnXoff = port.txContinueOnXoff;
    o.xonXoffIn = port.xonXoffIn;
    o.xonXoffOut = port.xonXoffOut;
    return o;
}

int SerialLineOptions::toInteger(const QString& text)
{
    const auto value = SettingsFormats::readInteger(text);
    if (!value)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return *value;
}

void SerialLineOptions::applyTo(ComPort& port,
                                const std::function<void(const QString&)>& setTerminator) const
{
    setTerminator(terminator);
    // The settings are fetched again after each setSettings(), so the next step builds on what the
    // port holds by then.
    ComPortSettings s = port.settings();
    s.outputSize = toInteger(outputBufferSize);
    port.setSettings(s);
    s = port.settings();
    s.readInterval = toInteger(readIntervalTimeout);
    port.setSettings(s);
    s = port.settings();
    // The summary goes first, so that the separate DTR, RTS and flow fields below have the last
    // word over whatever it sets.
    if (flowControl) {
        s.applyFlowSummary(*flowControl);
        port.setSettings(s);
    }
    if (controlDtr)
        s.controlDtr = *controlDtr;
    if (controlRts)
        s.controlRts = *controlRts;
    s.dsrSensitivity = dsrSensitivity;
    s.outCtsFlow = outCtsFlow;
    s.outDsrFlow = outDsrFlow;
    s.txContinueOnXoff = txContinueOnXoff;
    s.xonXoffIn = xonXoffIn;
    s.xonXoffOut = xonXoffOut;
    port.setSettings(s);
}
