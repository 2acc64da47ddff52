/*
 * Picks the modules of a table worth asking for cells.
 */
#include "CellModuleList.h"

#include "core/replies/UnitTableParser.h"

#include <algorithm>

QList<int> CellModuleList::present(const QList<ModuleReading>& rows)
{
    QList<int> modules;
    for (const ModuleReading& row : rows) {
        bool numbered = false;
        bool measured = false;
        const int module = row.moduleText.trimmed().toInt(&numbered);
        const int volt = row.volt.trimmed().toInt(&measured);
        // Dashes fail the number conversion, so absent modules drop out here; a module listed
        // twice is taken once.
        if (numbered && measured && module >= 1 && module <= 99 && volt > 0 && !modules.contains(module))
            modules.append(module);
    }
    std::sort(modules.begin(), modules.end());
    return modules;
}
