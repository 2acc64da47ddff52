#pragma once

#include "CsvExporter.h"

#include <QString>
#include <QStringList>

class LastCellSweep;

// Appends the cells of the last sweep to the day's cell file, with the rules
// of the readings' export: ";" between fields, values between the quote
// character, the header only in a new file, checked writes.
class CellCsvExporter
{
public:
    static QString headerLine();
    static QStringList recordLines(const LastCellSweep& sweep, const QString& quote);
    // Throws AppError as CsvExporter::exportTo does.
    static CsvExporter::Result exportTo(const QString& path, const LastCellSweep& sweep, const QString& quote);
};
