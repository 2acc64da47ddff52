/*
 * Reads three health listings into records. The module counters and the system listing go through
 * KeyValueLines, which keeps every named value as text, and numberUnder() then picks the few
 * figures that have fields of their own. The cell listing is a table, so its rows are matched to
 * the column names of the header above them.
 */
#include "HealthParser.h"

#include "KeyValueLines.h"
#include "UnitTableParser.h"
#include "core/console/ConsoleCommands.h"
#include "core/console/ConsoleText.h"

namespace {

// The first entry of that name decides, in any letter case; if its text begins with no number,
// later entries are not tried.
std::optional<double> numberUnder(const QList<ColumnValue>& values, const char* name)
{
    for (const ColumnValue& value : values) {
        if (value.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return KeyValueLines::leadingNumber(value.text);
    }
    return std::nullopt;
}

std::optional<int> integer(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

ModuleStats HealthParser::moduleStats(const QStringList& lines, int module)
{
    ModuleStats stats;
    stats.module = module;
    // The command is passed along so that its echo is not read as a counter: "stat 3" would
    // otherwise look like a name followed by a number.
    stats.values = KeyValueLines::read(lines, ConsoleCommands::moduleStats(module));
    if (const auto cycles = numberUnder(stats.values, "CYCLE Times"))
        stats.cycles = int(*cycles);
    stats.healthPercent = numberUnder(stats.values, "SOH");
    return stats;
}

CellHealthTable HealthParser::cellHealth(const QStringList& lines, int module)
{
    CellHealthTable table;
    table.module = module;
    QStringList header;
    for (const QString& line : lines) {
        const QStringList tokens = UnitTableParser::tokenize(line);
        if (tokens.isEmpty())
            continue;
        // A header seen again replaces the earlier one, so the rows below follow the newest column
        // order.
        if (tokens.first().startsWith(QLatin1String("Battery")) && line.contains(QLatin1String("SOH"))) {
            header = tokens;
            continue;
        }
        // Rows above the first header are dropped, since nothing tells what their columns mean.
        if (header.isEmpty() || !UnitTableParser::isUnitNumber(tokens.first()))
            continue;
        // One token a column, in the header's order; a row may end early.
        const auto under = [&](const char* name) {
            // Names must match a header token exactly; a missing column or a short row gives an
            // empty string, which integer() turns into no value.
            const qsizetype column = header.indexOf(QLatin1String(name));
            return column >= 0 && column < tokens.size() ? tokens[column] : QString();
        };
        CellHealth cell;
        cell.cell = tokens.first().toInt();
        cell.voltageMv = integer(under("Voltage"));
        cell.count = under("SOHCount");
        cell.status = under("SOHStatus");
        table.cells.append(cell);
    }
    return table;
}

SystemHealth HealthParser::systemHealth(const QStringList& lines)
{
    SystemHealth health;
    for (const QString& line : lines) {
        // The state is a sentence without a separator, so it is searched for apart from the named
        // values; the first such line is used.
        if (trimLow(line).startsWith(QLatin1String("System is "))) {
            health.state = trimLow(line);
            break;
        }
    }
    health.values = KeyValueLines::read(lines, ConsoleCommands::SystemHealth);
    health.chargePercent = numberUnder(health.values, "System SOC");
    health.healthPercent = numberUnder(health.values, "System SOH");
    return health;
}
