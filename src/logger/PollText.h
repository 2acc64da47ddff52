#pragma once

#include "core/mqtt/ModuleState.h"
#include "core/mqtt/StackFigures.h"

#include <QList>
#include <QString>

// One poll as a person reads it on a terminal: a line per module, then the
// stack's counters.
class PollText
{
public:
    static QString render(const QString& port, const QList<ModuleState>& modules, const StackFigures& stack);
};
