/*
 * Maps the names in a header line to the known fields and works out at which token of a row each
 * column begins. The constructor settles the mapping once, and the other methods only look it up.
 * Positions need working out because one value can take several tokens and shift those after it:
 * columnStarts() measures a given row, while usualToken() goes by the column names alone.
 */
#include "TableHeader.h"

namespace {

// Looks only at which characters occur, not at their order, so "-" passes as well as "3.28".
bool isFigure(const QString& token)
{
    if (token.isEmpty())
        return false;
    for (const QChar ch : token) {
        if (!ch.isDigit() && ch != QLatin1Char('.') && ch != QLatin1Char('-'))
            return false;
    }
    return true;
}

// "mAH", "AH", "WH", "Wh": the unit after a charge figure.
bool isChargeUnit(const QString& token)
{
    if (token.size() < 2)
        return false;
    for (const QChar ch : token) {
        if (!ch.isLetter())
            return false;
    }
    return token.endsWith(QLatin1String("AH"), Qt::CaseInsensitive) ||
           token.endsWith(QLatin1String("WH"), Qt::CaseInsensitive);
}

bool consistsOf(const QString& token, QChar separator)
{
    // A digit must come first, so the negative figure "-12" is not taken for a date. With ':' as
    // separator "12:30:05" passes.
    if (token.size() < 3 || !token.front().isDigit() || !token.contains(separator))
        return false;
    for (const QChar ch : token) {
        if (!ch.isDigit() && ch != separator)
            return false;
    }
    return true;
}

// `at` must lie inside the row. Testing `left` first keeps the look-ahead within it, and a
// percentage without both figure and unit behind it counts as one token.
int spanAt(const QStringList& row, qsizetype at)
{
    const qsizetype left = row.size() - at;
    if (left >= 3 && row[at].endsWith(QLatin1Char('%')) && isFigure(row[at + 1]) && isChargeUnit(row[at + 2]))
        return 3;
    if (left >= 2 && consistsOf(row[at], QLatin1Char('-')) && consistsOf(row[at + 1], QLatin1Char(':')))
        return 2;
    return 1;
}

bool isNamed(const QString& name, std::initializer_list<const char*> spellings)
{
    for (const char* spelling : spellings) {
        if (name.compare(QLatin1String(spelling), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

TableHeader::TableHeader(const QStringList& names) : m_names(names)
{
    // Starts at 1 because column 0 holds the row's number and is never a field.
    for (int i = 1; i < m_names.size(); ++i) {
        const QString& name = m_names[i];
        int field = -1;
        if (isNamed(name, {"Volt"}))
            field = Volt;
        else if (isNamed(name, {"Volt.St"}))
            field = VoltState;
        else if (isNamed(name, {"Temp.St"}))
            field = TempState;
        else if (isNamed(name, {"CoulombAH", "Coulomb"}))
            field = ChargeAh;
        else if (isNamed(name, {"CoulombWH", "WH.Coulomb"}))
            field = ChargeWh;
        // The first match wins when a header names a field twice, as with "CoulombAH" and
        // "Coulomb".
        if (field >= 0 && m_columns[field] < 0)
            m_columns[field] = i;
    }
}

bool TableHeader::namesAnyField() const
{
    for (int column : m_columns) {
        if (column >= 0)
            return true;
    }
    return false;
}

QStringList TableHeader::missing(const QList<Field>& fields) const
{
    QStringList names;
    for (Field field : fields) {
        if (m_columns[field] < 0)
            names.append(fieldName(field));
    }
    return names;
}

// Adds up the usual widths of the columns before the field. For "Power Time CoulombAH Volt" the
// token of Volt is 1 + 2 + 3 = 6. A plain "Coulomb" counts as one token.
int TableHeader::usualToken(Field field) const
{
    const int column = m_columns[field];
    if (column < 0)
        return -1;
    int token = 0;
    for (int i = 0; i < column; ++i) {
        const QString& name = m_names[i];
        if (isNamed(name, {"Time"}))
            token += 2;
        else if (isNamed(name, {"CoulombAH", "CoulombWH"}))
            token += 3;
        else
            token += 1;
    }
    return token;
}

QList<int> TableHeader::columnStarts(const QStringList& row) const
{
    QList<int> starts;
    starts.reserve(m_names.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        starts.append(int(at));
        // With the row "1 50000 20% 10000 mAH 3" and four columns the starts are 0, 1, 2 and 5.
        // Past the end each column still moves on by one, so starts keep rising and callers can
        // compare them with row.size().
        at += at < row.size() ? spanAt(row, at) : 1;
    }
    return starts;
}

QString TableHeader::fieldName(Field field)
{
    switch (field) {
    case Volt:
        return QStringLiteral("Volt");
    case VoltState:
        return QStringLiteral("Volt.St");
    case TempState:
        return QStringLiteral("Temp.St");
    case ChargeAh:
        return QStringLiteral("Coulomb");
    case ChargeWh:
        return QStringLiteral("CoulombWH");
    // Listed in place of a default label, so compilers can warn when a new field has no name here.
    case FieldCount:
        break;
    }
    return QString();
}
