#pragma once

#include <QString>

#include <optional>

// A state of charge in percent (AH % or WH %) as a console writes it: digits
// with a decimal point or comma, a sign, an optional trailing "%", blanks
// around. The one rule every reader of a charge uses; what range is
// acceptable is the reader's decision (a bar needs 0-100, an alarm looks
// outside it).
class ChargePercent
{
public:
    static std::optional<double> parse(const QString& text);
    static bool inRange(double percent) { return percent >= 0 && percent <= 100; }
};
