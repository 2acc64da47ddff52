#pragma once

#include <QString>

// The console commands the programs send by themselves, spelled once.
// Comparisons with a reply's command are exact: the console is case-sensitive.
namespace ConsoleCommands {

// The module table of high-voltage stacks.
inline const QString Unit = QStringLiteral("unit");
// The module table of low-voltage stacks, which do not know "unit".
inline const QString Power = QStringLiteral("pwr");
// The stack's counters (cycles, resets).
inline const QString Stat = QStringLiteral("stat");
// The device page.
inline const QString Info = QStringLiteral("info");
// The cell table: of the whole high-voltage string, or with a number of one
// low-voltage module.
inline const QString Cells = QStringLiteral("bat");

// "bat N": the cells of module N.
QString moduleCells(int module);
// Whether `command` asks a cell table ("bat" or "bat N", not "battery").
bool isCellCommand(const QString& command);

} // namespace ConsoleCommands
