#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// One cell's line of a cell table ("bat" or "bat N"), in figures. Values a
// table has no column for stay empty (std::nullopt or an empty text).
struct CellReading
{
    // The module of the high-voltage "bat" listing: the whole string, whose
    // cells are numbered through. Modules of "bat N" are numbered from 1.
    static constexpr int WholeString = 0;

    int module = WholeString;
    int cell = 0; // as the console numbers it, from 0
    int voltageMv = 0;
    std::optional<int> currentMa;
    std::optional<int> temperatureMilliC;
    QString voltageState;     // "Normal", ...
    QString temperatureState;
    QString currentState;     // "Curr. State" of the low-voltage tables
    QString baseState;        // "Charge", "Dischg", "Idle"; low-voltage tables only
    std::optional<int> chargePercent;
    std::optional<qint64> chargeFigure; // in chargeUnit
    QString chargeUnit;                 // "mAH"
    std::optional<int> energyPercent;
    std::optional<qint64> energyFigure; // in energyUnit
    QString energyUnit;                 // "mWH"
    std::optional<bool> balancing;      // "Bal" / "BAL": Y or N
    // Columns this reader does not know: name as in the header, value as written.
    QList<QPair<QString, QString>> extras;

    bool operator==(const CellReading&) const = default;
};
