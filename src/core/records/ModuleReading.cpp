/*
 * Finds a module row's columns by name and turns its texts into figures. readFigures() must run
 * after the texts and columns are filled, and again after they change, as nothing else here
 * updates the figures.
 */
#include "ModuleReading.h"

#include "ChargePercent.h"

namespace {

// The console writes millivolts, milliamperes and thousandths of a degree.
std::optional<double> thousandths(const QString& text)
{
    // Whole numbers only: "53120" gives 53.12, while "53.1" or an empty text gives no figure.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<double>(double(value) / 1000.0) : std::nullopt;
}

} // namespace

QString ModuleReading::column(const QString& name) const
{
    // The name must match in case too; of two columns with one name the first counts.
    for (const ColumnValue& value : columns) {
        if (value.name == name)
            return value.text;
    }
    return QString();
}

QList<ColumnValue> ModuleReading::states() const
{
    QList<ColumnValue> found;
    for (const ColumnValue& value : columns) {
        // The length test leaves out a column named just ".St".
        if (value.name.size() > 3 && value.name.endsWith(QLatin1String(".St"), Qt::CaseInsensitive) &&
            !value.text.isEmpty())
            found.append(value);
    }
    return found;
}

void ModuleReading::readFigures()
{
    bool ok = false;
    const int moduleNumber = moduleText.toInt(&ok);
    number = ok ? std::optional<int>(moduleNumber) : std::nullopt;
    voltage = thousandths(volt);
    current = thousandths(column(QStringLiteral("Curr")));
    temperature = thousandths(column(QStringLiteral("Tempr")));
    charge = ChargePercent::parse(chargeText);
    chargeWh = ChargePercent::parse(chargeWhText);
}
