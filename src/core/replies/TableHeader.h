#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The columns a console table's header line names, and where each column sits
// among the tokens of a row. Most values are one token; a percentage with its
// figure and unit ("20%  10000 mAH") is three and a date with its time two.
class TableHeader
{
public:
    enum Field { Volt, VoltState, TempState, ChargeAh, ChargeWh, FieldCount };

    TableHeader() = default;
    // The first name is the column of the row's number ("Index", "Power").
    explicit TableHeader(const QStringList& names);

    // Column of the field, -1 when the header does not name it.
    int column(Field field) const { return m_columns[field]; }
    bool namesAnyField() const;
    // The console's names of the given fields that the header lacks.
    QStringList missing(const QList<Field>& fields) const;
    // Token of the field in a row as these firmwares write them: a column
    // named for its unit (CoulombAH) carries the figure, the time is two.
    int usualToken(Field field) const;

    // Token index at which each column starts in the row; a column the row
    // does not reach starts at row.size() or later.
    QList<int> columnStarts(const QStringList& row) const;

    static QString fieldName(Field field);
    const QStringList& names() const { return m_names; }

private:
    QStringList m_names;
    std::array<int, FieldCount> m_columns{-1, -1, -1, -1, -1};
};
