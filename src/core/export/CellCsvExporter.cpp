/*
 * Turns the cells of a sweep into CSV lines and has CsvExporter append them to a file.
 * headerLine() and recordLines() list the same ten fields in the same order; nothing else ties a
 * value to its column, so a change to one needs the same change in the other.
 */
#include "CellCsvExporter.h"

#include "core/cells/CellText.h"
#include "core/cells/LastCellSweep.h"
#include "ground/DateTimeText.h"

QString CellCsvExporter::headerLine()
{
    return QStringList{QStringLiteral("Time"), QStringLiteral("Module"), QStringLiteral("Cell"),
                       QStringLiteral("Voltage (V)"), QStringLiteral("Current (A)"),
                       QStringLiteral("Temperature (C)"), QStringLiteral("Voltage state"),
                       QStringLiteral("Temperature state"), QStringLiteral("Charge"), QStringLiteral("Balancing")}
        .join(QLatin1Char(CsvExporter::Separator));
}

QStringList CellCsvExporter::recordLines(const LastCellSweep& sweep, const QString& quote)
{
    QStringList lines;
    lines.reserve(sweep.cellCount());
    for (const int module : sweep.modules()) {
        // The cells of a module share the time it was read, so that is formatted once per module.
        const QString time = formatCreated(sweep.readAt(module));
        for (const CellReading& c : sweep.cells(module)) {
            const QStringList values{time,
                                     CellText::module(module),
                                     QString::number(c.cell),
                                     CellText::volts(c.voltageMv),
                                     CellText::amperes(c.currentMa),
                                     CellText::celsius(c.temperatureMilliC),
                                     c.voltageState,
                                     c.temperatureState,
                                     CellText::charge(c),
                                     CellText::balancing(c.balancing)};
            // Values are quoted before the join, which keeps a separator inside a value apart from
            // those between fields.
            QStringList fields;
            for (const QString& value : values)
                fields << CsvExporter::quoted(value, quote);
            lines << fields.join(QLatin1Char(CsvExporter::Separator));
        }
    }
    return lines;
}

CsvExporter::Result CellCsvExporter::exportTo(const QString& path, const LastCellSweep& sweep, const QString& quote)
{
    // A sweep without cells adds no lines, but a missing file is still created with its header.
    return CsvExporter::appendLines(path, headerLine(), recordLines(sweep, quote));
}
