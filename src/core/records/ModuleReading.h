#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A column of a table row as the header names it, with the row's text under it.
struct ColumnValue
{
    QString name;
    QString text; // the column's tokens joined by one blank
    bool operator==(const ColumnValue&) const = default;
};

// One module's row of a module table ("unit", or "pwr" of low-voltage
// stacks), made once when the row is read and handed on as it is: to the
// stores, the views, the alarms and the broker.
struct ModuleReading
{
    // The texts as the device wrote them, which the reading stores and the
    // grid keep. Every member has its default, so a reading can be written
    // as its first texts alone.
    QString moduleText; // the module's number as written
    QString volt;
    QString voltState;
    QString tempState;
    QString chargeText;   // AH %, suffix cut off
    QString chargeWhText; // WH %, suffix cut off; empty when the table has none
    // When it was read.
    QDateTime created{};
    // The stack it came from; empty where none is known (older stored rows).
    QString stack{};

    // The figures, in volts, amperes, degrees Celsius and percent; empty
    // where the row gives none or a text that is no number.
    std::optional<int> number{};
    std::optional<double> voltage{};
    std::optional<double> current{};
    std::optional<double> temperature{};
    std::optional<double> charge{};   // AH %
    std::optional<double> chargeWh{}; // WH %

    // Every column the header names, states and figures the fields above
    // leave out.
    QList<ColumnValue> columns{};

    // The text under the column `name`; empty when the header has none.
    QString column(const QString& name) const;
    // The state columns ("Base.St", "Volt.St", ...) with a value.
    QList<ColumnValue> states() const;
    // Reads the figures from the texts and columns; the texts stay as they are.
    void readFigures();

    bool operator==(const ModuleReading&) const = default;
};
