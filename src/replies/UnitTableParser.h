#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One battery unit's row of the "unit" reply, texts as the device wrote them.
struct UnitReading
{
    QString unit;
    QString volt;
    QString voltState;
    QString tempState;
    QString coulomb;   // AH %, suffix cut off
    QString coulombWh; // WH %, suffix cut off
    bool operator==(const UnitReading&) const = default;
};

struct UnitTable
{
    QList<UnitReading> readings;
    // Rows that looked like unit rows but could not be read; one sentence each.
    QStringList warnings;
};

// Reads the unit table: rows count only after a line containing "Index", and a
// row is a line whose first token is a unit number "0" to "99".
class UnitTableParser
{
public:
    static constexpr int RowTokens = 16;

    static QStringList tokenize(const QString& line);
    static bool isUnitNumber(const QString& token);
    static UnitTable parse(const QStringList& lines);
};
