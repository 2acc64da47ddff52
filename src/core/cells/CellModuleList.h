#pragma once

#include <QList>

struct ModuleReading;

// The modules a cell sweep asks "bat M" for: those a module table lists as
// present (a number of its own and a voltage), in ascending order. Rows of
// absent modules show dashes and "Absent".
class CellModuleList
{
public:
    static QList<int> present(const QList<ModuleReading>& rows);
};
