#pragma once

#include "core/records/Alarm.h"
#include "core/records/CellReading.h"
#include "core/settings/AlarmSettings.h"

#include <QList>

#include <functional>

struct ModuleReading;

// The alarms of figures beyond a limit: the owner's limits and the cell
// spread. An alarm that is active stays so until its figure is back by the
// limit's hysteresis; `active` tells by an alarm's key.
class LimitAlarms
{
public:
    using Active = std::function<bool(const QString& key)>;

    // Module temperatures of each row, and the stack's charge (the rows' mean).
    static QList<Alarm> ofModules(const QList<ModuleReading>& rows, const AlarmOptions& options,
                                  const Active& active);
    // Cell voltages and temperatures of one module's cells, and their spread.
    static QList<Alarm> ofCells(int module, const QList<CellReading>& cells, const AlarmOptions& options,
                                const Active& active);
    // How alarms name a cell table's module: the whole string of a "bat" has none.
    static QString moduleName(int module);
};
