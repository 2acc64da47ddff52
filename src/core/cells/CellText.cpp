/*
 * Formats cell values held in thousandths as text, with a fixed number of decimals whatever the
 * value. The optional overloads turn a missing value into an empty text, so it cannot be mistaken
 * for a zero.
 */
#include "CellText.h"

#include <cmath>

namespace CellText {

QString module(int module)
{
    return module == CellReading::WholeString ? QStringLiteral("String") : QString::number(module);
}

QString volts(int millivolts)
{
    // The cast selects the double overload; without it this function would call itself without
    // end.
    return volts(double(millivolts));
}

QString volts(double millivolts)
{
    return QString::number(millivolts / 1000.0, 'f', 3);
}

QString amperes(const std::optional<int>& milliamperes)
{
    return milliamperes ? QString::number(*milliamperes / 1000.0, 'f', 3) : QString();
}

QString celsius(const std::optional<int>& milliCelsius)
{
    return milliCelsius ? celsius(double(*milliCelsius)) : QString();
}

QString celsius(double milliCelsius)
{
    // A reading of -49 would otherwise round to "-0.0".
    if (std::abs(milliCelsius) < 50)
        milliCelsius = 0; // no "-0.0"
    return QString::number(milliCelsius / 1000.0, 'f', 1);
}

QString charge(const CellReading& reading)
{
    // A percentage wins over a plain figure; trimming removes the space left behind when the
    // figure has no unit.
    if (reading.chargePercent)
        return QStringLiteral("%1 %").arg(*reading.chargePercent);
    if (reading.chargeFigure)
        return QStringLiteral("%1 %2").arg(*reading.chargeFigure).arg(reading.chargeUnit).trimmed();
    return QString();
}

QString balancing(const std::optional<bool>& balancing)
{
    if (!balancing)
        return QString();
    return *balancing ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString fromMean(double millivolts)
{
    // Rounding comes before the sign is chosen, so 0.4 gives "0 mV" and not "+0 mV", and 12.4
    // gives "+12 mV".
    const long rounded = std::lround(millivolts);
    if (rounded == 0)
        return QStringLiteral("0 mV");
    return QStringLiteral("%1%2 mV").arg(rounded > 0 ? QStringLiteral("+") : QString()).arg(rounded);
}

} // namespace CellText
