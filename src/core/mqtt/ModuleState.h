#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

// One module's latest reading as it is published, in the console's own units.
// A figure the console did not give stays empty and is left out of the message.
struct ModuleState
{
    // The module's place in the stack: the first column of the module table.
    int number = 0;
    // The unit as the console wrote it.
    QString name;
    std::optional<qint64> voltageMillivolts;
    std::optional<qint64> currentMilliamperes;
    std::optional<qint64> temperatureMillidegrees;
    std::optional<double> chargePercent; // AH %
    std::optional<double> energyPercent; // WH %, where the console has that column
    // The state columns by plain name: "base", "voltage", "current", "temperature",
    // and whatever else a firmware adds ("b.v" for "B.V.St").
    QMap<QString, QString> states;
    // Anything out of the normal on this module: an active alarm of it.
    std::optional<bool> problem;
    // From the module's own counters ("stat N"), where the console has them.
    std::optional<int> cycles;
    std::optional<double> healthPercent;
    // When it was read.
    QDateTime time;

    // Volts times amperes, positive while charging; empty without both.
    std::optional<double> powerWatts() const;
};
