#pragma once

#include <QString>

// Units in the order a reader counts them: numbers by their value (2 before
// 10), then every other text by its characters.
class UnitOrder
{
public:
    static bool less(const QString& a, const QString& b);
    // A number here is a run of the digits 0 to 9 and nothing else.
    static bool isNumber(const QString& unit);
};
