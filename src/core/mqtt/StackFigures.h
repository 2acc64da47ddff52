#pragma once

#include "EnergyMeter.h"
#include "StackTotals.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the console says of the whole stack ("stat", "info" and the module
// table), and what the logger makes of it.
struct StackFigures
{
    std::optional<int> cycles;
    std::optional<int> resets;
    int moduleCount = 0;
    QDateTime time;
    // The last module table's totals.
    StackTotals totals{};
    // Kept across runs; empty where none is published yet.
    std::optional<EnergyMeter::Totals> energy{};
    QString firmware{};
    std::optional<quint64> pollsAnswered{};
    QDateTime lastReading{};
    // The system's health in percent ("pwrsys"), where the console has it.
    std::optional<double> healthPercent{};
};
