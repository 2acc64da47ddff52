#include "ReadingHistory.h"

#include "UnitOrder.h"

#include "core/records/ChargePercent.h"

#include <algorithm>

bool ReadingHistory::readCharge(const QString& text, double* value)
{
    // The database queries take no sign, so neither does the run's history.
    const std::optional<double> charge = ChargePercent::parse(text);
    if (!charge || *charge < 0 || text.contains(QLatin1Char('-')))
        return false;
    *value = *charge;
    return true;
}

void ReadingHistory::sortByUnit(QList<UnitHistory>& units)
{
    std::stable_sort(units.begin(), units.end(), [](const UnitHistory& a, const UnitHistory& b) {
        return UnitOrder::less(a.unit, b.unit);
    });
}
