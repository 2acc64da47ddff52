#include "ReadingHistory.h"

#include <QRegularExpression>
#include <algorithm>
#include <tuple>

bool ReadingHistory::readCharge(const QString& text, double* value)
{
    // The same rule the database queries apply.
    static const QRegularExpression number(QStringLiteral("^[0-9]+([.,][0-9]*)?$"));
    QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return false;
    *value = trimmed.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return true;
}

void ReadingHistory::sortByUnit(QList<UnitHistory>& units)
{
    const auto key = [](const QString& unit) {
        bool ok = false;
        const int number = unit.toInt(&ok);
        return std::make_tuple(!ok, ok ? number : 0, unit);
    };
    std::stable_sort(units.begin(), units.end(), [&key](const UnitHistory& a, const UnitHistory& b) {
        return key(a.unit) < key(b.unit);
    });
}
