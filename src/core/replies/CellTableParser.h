#pragma once

#include "core/records/CellTable.h"

#include <QString>
#include <QStringList>

#include <optional>

// Reads the cell tables of "bat" (high-voltage consoles: the cells of the
// whole string) and "bat N" (low-voltage consoles: the cells of module N) by
// their header, in every shape the consoles send. Rows are read only after a
// header; "Key: value" lines above it become the table's properties. A paged
// listing may come joined with or without its pager lines. Rows that cannot
// be read, or that hold values no cell can have, are skipped and counted; the
// rows around them are kept. Nothing is shown: the caller says the warnings.
class CellTableParser
{
public:
    // A reading's values must lie in these bounds, else the row is skipped.
    static constexpr int MinVoltageMv = 1000;
    static constexpr int MaxVoltageMv = 5000;
    static constexpr int MinTemperatureMilliC = -50000;
    static constexpr int MaxTemperatureMilliC = 150000;
    static constexpr int MaxCurrentMa = 1000000; // either way

    // The module a cell command asks for: "bat" the whole string
    // (CellReading::WholeString), "bat 3" module 3 (1 to 99); nullopt for
    // any other command.
    static std::optional<int> moduleOf(const QString& command);

    // `lines`: the reply from its echo to the terminator, as the session
    // hands it on, blank and prompt lines in or out. `module` is given to
    // every reading (from moduleOf of the command the reply answers).
    static CellTable parse(const QStringList& lines, int module = CellReading::WholeString);
};
