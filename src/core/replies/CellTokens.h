#pragma once

#include <QStringView>
#include <QVarLengthArray>

#include <optional>

// The tokens of cell table rows and what each kind of token may look like.
// Strict on purpose: a garbled capture drops and interleaves bytes, and a
// token that only almost fits is a sign of it.
namespace CellTokens {

using Tokens = QVarLengthArray<QStringView, 32>;

// Blanks, tabs and control characters (a CR left by "\r\r\n") separate tokens.
Tokens split(QStringView line);

// "-1200", "3264": an optional minus and 1 to 9 digits.
std::optional<int> integer(QStringView token);
// "59%": digits and a percent sign.
std::optional<int> percent(QStringView token);
// "0" to "999" without leading zeros.
std::optional<int> cellIndex(QStringView token);
// The unit after a charge or energy figure: "mAH", "AH", "mWH", "WH".
bool isAmountUnit(QStringView token);
// A state: letters, perhaps with '.', '-' or '_' ("Normal", "Dischg").
bool isStateWord(QStringView token);
// "Y" / "N" (also "Yes", "No", "1", "0", "On", "Off"), any letter case.
std::optional<bool> flag(QStringView token);

} // namespace CellTokens
