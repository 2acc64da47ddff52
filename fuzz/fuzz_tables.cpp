// The module tables ("unit", "pwr"), the "stat" counters and the health
// listings ("stat N", "soh N", "pwrsys"): rows and lines are read one by one,
// so the lines up to any point give the start of what all the lines give,
// and lines that name no counter change no counter.
#include "FuzzCheck.h"
#include "core/replies/HealthParser.h"
#include "core/replies/KeyValueLines.h"
#include "core/replies/StatParser.h"
#include "core/replies/UnitTableParser.h"

namespace {
// True when `part` is the beginning of `whole`, compared item by item. An empty `part` passes,
// which is what a cut at 0 may give; a longer one fails.
template <typename T> bool startsWith(const QList<T>& whole, const QList<T>& part)
{
    return part.size() <= whole.size() && whole.mid(0, part.size()) == part;
}

// Case and column count: a counter name behind a leading blank does not match.
bool namesACounter(const QString& line)
{
    return line.startsWith(QLatin1String("CYCLE Times")) || line.startsWith(QLatin1String("Reset Times"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // The two picks take the first two bytes, so they must come before rest(). Bytes 1 and 70 give
    // TableKind::Power and a cut of 70 % 64 = 6, so the first six lines are parsed again below.
    const TableKind kind = input.pick(2) == 0 ? TableKind::Unit : TableKind::Power;
    const int cut = input.pick(64);
    // Even an empty input gives one empty line, and a carriage return stays at the end of its
    // line.
    const QStringList lines = QString::fromLatin1(input.rest()).split(QLatin1Char('\n'));

    const UnitTable table = UnitTableParser::parse(lines, kind);
    // A line may yield a reading or a warning, but not both on balance.
    FUZZ_CHECK(table.readings.size() + table.warnings.size() <= lines.size());
    for (const ModuleReading& reading : table.readings)
        FUZZ_CHECK(UnitTableParser::isUnitNumber(reading.moduleText));
    // A cut beyond the last line takes all lines, and both results must then be equal.
    const UnitTable start = UnitTableParser::parse(lines.mid(0, cut), kind);
    FUZZ_CHECK(startsWith(table.readings, start.readings));
    FUZZ_CHECK(startsWith(table.warnings, start.warnings));
    for (const QString& line : lines) {
        for (const QString& token : UnitTableParser::tokenize(line))
            FUZZ_CHECK(!token.isEmpty() && line.contains(token));
    }

    const StatValues stat = StatParser::parse(lines);
    QStringList counterLines;
    for (const QString& line : lines) {
        if (namesACounter(line))
            counterLines.append(line);
    }
    // Only the two counters are compared, since the dropped lines may carry other values.
    const StatValues fromCounters = StatParser::parse(counterLines);
    FUZZ_CHECK(stat.cycleTimes == fromCounters.cycleTimes && stat.resetTimes == fromCounters.resetTimes);
    if (stat.cycleTimes)
        FUZZ_CHECK(!stat.cycleTimes->contains(QLatin1Char('\n')));

    const QList<ColumnValue> values = KeyValueLines::read(lines, QStringLiteral("stat 1"));
    FUZZ_CHECK(values.size() <= lines.size());
    // A later line must not change or reorder values already read.
    FUZZ_CHECK(startsWith(values, KeyValueLines::read(lines.mid(0, cut), QStringLiteral("stat 1"))));
    FUZZ_CHECK(HealthParser::moduleStats(lines, 1).values == values);
    const CellHealthTable cells = HealthParser::cellHealth(lines, 1);
    FUZZ_CHECK(cells.cells.size() <= lines.size());
    FUZZ_CHECK(startsWith(cells.cells, HealthParser::cellHealth(lines.mid(0, cut), 1).cells));
    const SystemHealth system = HealthParser::systemHealth(lines);
    FUZZ_CHECK(!system.state.contains(QLatin1Char('\n')));
    return 0;
}
