/*
 * Orders unit names with numbers first, by value, and the rest by character code, without
 * converting digits to an integer.
 */
#include "UnitOrder.h"

namespace {
// Without its leading zeros, so that length decides first; "0" stays "0".
QStringView significant(const QString& digits)
{
    qsizetype start = 0;
    // Stopping one short of the end keeps the last digit, so "000" becomes "0".
    while (start < digits.size() - 1 && digits[start] == QLatin1Char('0'))
        ++start;
    return QStringView(digits).mid(start);
}
} // namespace

bool UnitOrder::isNumber(const QString& unit)
{
    if (unit.isEmpty())
        return false;
    for (const QChar c : unit) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool UnitOrder::less(const QString& a, const QString& b)
{
    const bool numberA = isNumber(a);
    const bool numberB = isNumber(b);
    if (numberA != numberB)
        return numberA;
    if (numberA) {
        // Compared as digits: any length, no overflow.
        const QStringView valueA = significant(a);
        const QStringView valueB = significant(b);
        if (valueA.size() != valueB.size())
            return valueA.size() < valueB.size();
        // At equal length, digit order is value order.
        if (const int order = valueA.compare(valueB); order != 0)
            return order < 0;
    }
    // Also separates numbers of equal value: "07" comes before "7", so only identical texts tie.
    return QString::compare(a, b) < 0;
}
