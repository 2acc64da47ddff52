#pragma once

#include <QDateTime>

#include <optional>

// What the console says of the whole stack ("stat" and the module table).
struct StackFigures
{
    std::optional<int> cycles;
    std::optional<int> resets;
    int moduleCount = 0;
    QDateTime time;
    // The system's health in percent ("pwrsys"), where the console has it.
    std::optional<double> healthPercent{};
};
