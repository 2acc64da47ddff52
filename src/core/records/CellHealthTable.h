#pragma once

#include <QList>
#include <QString>

#include <optional>

// One cell's line of "soh N".
struct CellHealth
{
    int cell = 0;
    std::optional<int> voltageMv;
    QString count;  // "SOHCount" as written
    QString status; // "SOHStatus" as written; empty where the console leaves it
    bool operator==(const CellHealth&) const = default;
};

// Each cell's health count and status of one module ("soh N").
struct CellHealthTable
{
    int module = 0;
    QList<CellHealth> cells;
};
