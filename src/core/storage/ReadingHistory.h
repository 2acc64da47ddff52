#pragma once

#include "HistoryWindow.h"

#include <QList>
#include <QPointF>
#include <QString>

// AH % of one unit over time, at most one point per column of the window, in
// time order: x in milliseconds since the epoch (as QDateTime counts), y in %.
struct UnitHistory
{
    QString unit;
    QList<QPointF> points;
};

struct HistoryResult
{
    HistoryWindow window;
    // Ordered by unit number; units without a number after them, by text.
    QList<UnitHistory> units;
    bool isEmpty() const { return units.isEmpty(); }
};

// Where the history chart gets its points: the readings table, reduced by the
// database, or the readings of this run. Errors are exceptions with a text.
class ReadingHistory
{
public:
    virtual ~ReadingHistory() = default;
    // The charge of every unit over the range: per column the last reading
    // whose charge is a number (the others are left out).
    virtual HistoryResult query(HistoryRange range, const QDateTime& now, int columns) = 0;

    // The charge as the device writes it ("87", "87.5"; a comma also serves).
    static bool readCharge(const QString& text, double* value);
    static void sortByUnit(QList<UnitHistory>& units);
};
