#pragma once

#include "CellReading.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What a cell table reply held: its readings and what could not be used.
struct CellTable
{
    int module = CellReading::WholeString;
    // The stack it came from; empty where none is known.
    QString stack;
    // The console answered "Unknown command 'bat' ...": it has no cell table.
    bool commandUnknown = false;
    bool hasHeader = false;
    // "Key: value" lines above the header ("Time", "B.State", "BalVolt"), in order.
    QList<QPair<QString, QString>> properties;
    // The header's column names as the console wrote them ("Base State").
    QStringList columns;
    QList<CellReading> readings;
    // Rows skipped: garbled beyond reading, or with values no cell can have.
    int unreadableRows = 0;
    int outOfRangeRows = 0;
    // At most one sentence about skipped rows and one about the reply as a whole.
    QStringList warnings;
};
