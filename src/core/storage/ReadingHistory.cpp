/*
 * Reads charge texts as numbers and sorts unit histories, working only on what the caller passes
 * in.
 */
#include "ReadingHistory.h"

#include "UnitOrder.h"

#include <QRegularExpression>
#include <algorithm>

bool ReadingHistory::readCharge(const QString& text, double* value)
{
    // The same rule the database queries apply.
    static const QRegularExpression number(QStringLiteral("^[0-9]+([.,][0-9]*)?$"));
    // "87,5" gives 87.5 and "87," gives 87; ".5" and "-3" fail and leave *value untouched.
    QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return false;
    *value = trimmed.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return true;
}

void ReadingHistory::sortByUnit(QList<UnitHistory>& units)
{
    std::stable_sort(units.begin(), units.end(), [](const UnitHistory& a, const UnitHistory& b) {
        return UnitOrder::less(a.unit, b.unit);
    });
}
