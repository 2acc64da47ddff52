/*
 * Derives power from one reading: 50000 mV times -2000 mA gives -100 W.
 */
#include "ModuleState.h"

std::optional<double> ModuleState::powerWatts() const
{
    if (!voltageMillivolts || !currentMilliamperes)
        return std::nullopt;
    return double(*voltageMillivolts) * double(*currentMilliamperes) / 1e6;
}
