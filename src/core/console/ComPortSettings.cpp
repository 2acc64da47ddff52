/*
 * Holds the line settings and turns them into what the port needs: a write time-out, one flow
 * control and a named summary of the flow flags. The flags are the stored truth;
 * applyFlowSummary() writes them and the other two flow methods derive their answer from them.
 */
#include "ComPortSettings.h"

QString ComPortSettings::defaultPortName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM3");
#else
    return QStringLiteral("/dev/ttyUSB0");
#endif
}

int ComPortSettings::writeTimeoutMs(qsizetype chars) const
{
    // Summed in 64 bits so that large settings cannot overflow; the cap of one day, 86,400,000 ms,
    // fits an int.
    const qint64 total = qint64(writeTotalConstant) + qint64(writeTotalMultiplier) * chars;
    return int(std::clamp<qint64>(total, 0, qint64(24) * 3600 * 1000));
}

FlowSummary ComPortSettings::flowSummary() const
{
    // The match must be exact: Handshake without outCtsFlow is Custom here, although lineFlow()
    // calls it Hardware.
    if (controlRts == RtsControl::Handshake && outCtsFlow && !xonXoffIn && !xonXoffOut)
        return FlowSummary::Hardware;
    if (controlRts == RtsControl::Disable && !outCtsFlow && xonXoffIn && xonXoffOut)
        return FlowSummary::Software;
    if (controlRts == RtsControl::Disable && !outCtsFlow && !xonXoffIn && !xonXoffOut)
        return FlowSummary::None;
    return FlowSummary::Custom;
}

LineFlow ComPortSettings::lineFlow() const
{
    if (controlRts == RtsControl::Handshake || outCtsFlow)
        return LineFlow::Hardware;
    if (xonXoffIn || xonXoffOut)
        return LineFlow::Software;
    return LineFlow::None;
}

void ComPortSettings::applyFlowSummary(FlowSummary summary)
{
    if (summary == FlowSummary::Custom)
        return;
    controlRts = RtsControl::Disable;
    outCtsFlow = false;
    xonXoffIn = false;
    xonXoffOut = false;
    if (summary == FlowSummary::Hardware) {
        controlRts = RtsControl::Handshake;
        outCtsFlow = true;
    } else if (summary == FlowSummary::Software) {
        xonXoffIn = true;
        xonXoffOut = true;
    }
}

const QList<int>& ComPortSettings::standardBaudRates()
{
    static const QList<int> rates = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                                     14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
    return rates;
}
