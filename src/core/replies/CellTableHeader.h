#pragma once

#include "CellTokens.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>

// The header line of a cell table: "Bat  Volt Curr ..." of the high-voltage
// consoles or "Battery  Volt ... Base State   Volt. State ..." of the
// low-voltage ones. Knows the column names (some of two words), what each
// column holds, and where each column's value sits among a row's tokens.
class CellTableHeader
{
public:
    enum class Column {
        Index,
        Voltage,
        Current,
        Temperature,
        VoltageState,
        TemperatureState,
        CurrentState,
        BaseState,
        Charge,
        Energy,
        StateOfCharge,
        Balancing,
        Other
    };
    // Where one column's value sits: `count` tokens from `first`.
    struct Span
    {
        int first = 0;
        int count = 0;
    };
    using Spans = QVarLengthArray<Span, 24>;

    // The header the line is, when it is one: its first word is "Bat" or
    // "Battery" and one of its columns is "Volt".
    static std::optional<CellTableHeader> read(QStringView line);

    const QStringList& names() const { return m_names; }
    qsizetype size() const { return m_columns.size(); }
    Column column(qsizetype i) const { return m_columns[i]; }
    // The unit the name gives the column's figures: "mAH" of "AH(mAH)".
    const QString& unitOf(qsizetype i) const { return m_units[i]; }

    // Cuts a row's tokens into the values of the columns: one token each, a
    // charge or energy a percentage and/or a figure with perhaps its unit.
    // Every column gets a value and every token is used; false when the row
    // cannot be cut so.
    bool split(const CellTokens::Tokens& tokens, Spans& spans) const;

private:
    QStringList m_names;
    QList<Column> m_columns;
    QStringList m_units;
};
