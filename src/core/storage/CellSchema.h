#pragma once

#include "core/records/CellReading.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

// The columns of the table VAVAVURIR_CELLS: one row per cell of a cell table.
enum class CellColumn {
    Created,
    Module,
    Cell,
    VoltageMv,
    CurrentMa,
    TemperatureMilliC,
    VoltageState,
    TemperatureState,
    ChargePercent,
    Balancing,
    Stack,
    UtcOffset
};

// One column of a cell reading and what each place calls it.
struct CellColumnDef
{
    // Number: a whole number, NULL where the table had no value; Flag: 1 or 0;
    // Stack: the stack whose table it is; Offset: its time's offset from UTC in minutes.
    enum class Type { DateTime, Number, Text, Flag, Stack, Offset };

    CellColumn column;
    Type type;
    QString sqlName;
    // Key in the file of readings waiting for the database.
    QString waitingKey;
    // The reading's value in the column (not for the time, which the table gives).
    QVariant (*value)(const CellReading&) = nullptr;
    void (*setValue)(CellReading&, const QVariant&) = nullptr;
};

// The one definition of a stored cell reading's columns.
class CellSchema
{
public:
    static inline const QString Table = QStringLiteral("VAVAVURIR_CELLS");
    static inline const QString HistoryIndex = QStringLiteral("VAVAVURIR_CELLS_STACK_CELL_IX");
    static constexpr int TextWidth = 41;

    static const QList<CellColumnDef>& columns();
    static const CellColumnDef& column(CellColumn column) { return columns()[int(column)]; }
    static QString sqlName(CellColumn column) { return CellSchema::column(column).sqlName; }
    // The reading as the table keeps it: texts cut to their width.
    static CellReading cut(const CellReading& reading);
};

// The cells of one cell table and when it was read, as they are stored.
struct CellTableRecord
{
    QDateTime readAt;
    QList<CellReading> cells;
    QString stack = {};
};
