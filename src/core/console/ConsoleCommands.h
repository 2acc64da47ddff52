#pragma once

#include <QString>

#include <optional>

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

// The system's charge and health in percent.
inline const QString SystemHealth = QStringLiteral("pwrsys");
// With a module's number: each cell's health count and status.
inline const QString CellHealth = QStringLiteral("soh");

// "bat N": the cells of module N.
QString moduleCells(int module);
// Whether `command` asks a cell table ("bat" or "bat N", not "battery").
bool isCellCommand(const QString& command);
// "stat N": module N's counters, cycles and health.
QString moduleStats(int module);
// "soh N": the health of module N's cells.
QString moduleCellHealth(int module);
// N of "`word` N" (one blank, a number 0 to 99), none for any other command.
std::optional<int> moduleOf(const QString& command, const QString& word);
// Whether `command` asks a health listing: "pwrsys", "stat N" or "soh N".
bool isHealthCommand(const QString& command);

} // namespace ConsoleCommands
