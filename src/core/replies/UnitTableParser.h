#pragma once

#include "core/records/ModuleReading.h"

#include <QList>
#include <QString>
#include <QStringList>


struct UnitTable
{
    // Each with its figures read; without its time and stack, which the
    // reader of the reply adds.
    QList<ModuleReading> readings;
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
