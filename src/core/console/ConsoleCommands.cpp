/*
 * Builds the commands that carry a module number and recognises them again; moduleOf() accepts a
 * number only in the spelling the builders produce.
 */
#include "ConsoleCommands.h"

namespace ConsoleCommands {

QString moduleCells(int module)
{
    return Cells + QLatin1Char(' ') + QString::number(module);
}

bool isCellCommand(const QString& command)
{
    return command == Cells || command.startsWith(Cells + QLatin1Char(' '));
}

QString moduleStats(int module)
{
    return Stat + QLatin1Char(' ') + QString::number(module);
}

QString moduleCellHealth(int module)
{
    return CellHealth + QLatin1Char(' ') + QString::number(module);
}

std::optional<int> moduleOf(const QString& command, const QString& word)
{
    if (!command.startsWith(word + QLatin1Char(' ')))
        return std::nullopt;
    const QString number = command.mid(word.size() + 1);
    bool ok = false;
    const int module = number.toInt(&ok);
    // Comparing with the number written out again refuses other spellings: "stat 07" reads as 7,
    // but "07" is not "7".
    if (!ok || module < 0 || module > 99 || number != QString::number(module))
        return std::nullopt;
    return module;
}

bool isHealthCommand(const QString& command)
{
    // An optional counts as true when it holds a value, so module 0 is found as well.
    return command == SystemHealth || moduleOf(command, Stat) || moduleOf(command, CellHealth);
}

} // namespace ConsoleCommands
