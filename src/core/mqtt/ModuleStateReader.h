#pragma once

#include "core/mqtt/ModuleState.h"
#include "core/mqtt/StackFigures.h"
#include "core/replies/StatParser.h"
#include "core/replies/UnitTableParser.h"

#include <QDateTime>
#include <QList>

// Reads the figures a module table gives (millivolts, milliamperes,
// millidegrees, percentages) into what is published. A figure that is no
// number is left out rather than guessed.
class ModuleStateReader
{
public:
    static ModuleState read(const ModuleReading& reading, const QDateTime& time);
    // The modules present: a number of their own (0 is one) and a voltage.
    static QList<ModuleState> read(const QList<ModuleReading>& readings, const QDateTime& time);
    static StackFigures figures(const StatValues& values, int moduleCount, const QDateTime& time);
    // "Base.St" -> "base", "Volt.St" -> "voltage", "Curr.St" -> "current",
    // "Temp.St" -> "temperature"; others lower case without ".St", with only
    // letters, digits, '.', '_' and '-' ("B.V.St" -> "b.v").
    static QString stateKey(const QString& column);
    static bool present(const ModuleReading& reading);
};
