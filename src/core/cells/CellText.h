#pragma once

#include "core/records/CellReading.h"

#include <QString>

#include <optional>

// Cell values as owners read them, the same on the page and in the export:
// volts with three decimals, degrees Celsius with one, amperes with three.
// A value the table had no column for is an empty text.
namespace CellText {
QString module(int module); // "String" for the whole high-voltage string
QString volts(int millivolts);
QString volts(double millivolts);
QString amperes(const std::optional<int>& milliamperes);
QString celsius(const std::optional<int>& milliCelsius);
QString celsius(double milliCelsius);
QString charge(const CellReading& reading); // "59 %", or the figure with its unit
QString balancing(const std::optional<bool>& balancing); // "Yes", "No"
// Signed distance from a module's mean voltage: "+12 mV", "-3 mV", "0 mV".
QString fromMean(double millivolts);
} // namespace CellText
