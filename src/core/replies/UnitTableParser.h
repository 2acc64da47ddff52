#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A column of a table row as the header names it, with the row's text under it.
struct ColumnValue
{
    QString name;
    QString text; // the column's tokens joined by one blank
    bool operator==(const ColumnValue&) const = default;
};

// One battery unit's row of the "unit" reply (or one module's row of "pwr"),
// texts as the device wrote them.
struct UnitReading
{
    QString unit;
    QString volt;
    QString voltState;
    QString tempState;
    QString coulomb;   // AH %, suffix cut off
    QString coulombWh; // WH %, suffix cut off; empty when the table has none
    // Every column the header names, states and figures the fields above leave out.
    QList<ColumnValue> columns;
    bool operator==(const UnitReading&) const = default;
};

struct UnitTable
{
    QList<UnitReading> readings;
    // Rows that looked like unit rows but could not be read; one sentence each.
    QStringList warnings;
    // What the reply as a whole lacked, at most one sentence of each kind.
    QStringList notices;
};

// The per-module tables: "unit" (header contains "Index") and the "pwr" table
// of low-voltage stacks (header begins with "Power").
enum class TableKind { Unit, Power };

// Reads a module table: rows count only after a header line, and a row is a
// line whose first token is a unit number "0" to "99". Fields are taken from
// the columns the header names; a header in the classic layout, or one that
// names none of them, keeps the classic token positions 1, 10, 11, 12, 15.
class UnitTableParser
{
public:
    static constexpr int RowTokens = 16;

    static QStringList tokenize(const QString& line);
    static bool isUnitNumber(const QString& token);
    static UnitTable parse(const QStringList& lines, TableKind kind = TableKind::Unit);
};
