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

} // namespace ConsoleCommands
