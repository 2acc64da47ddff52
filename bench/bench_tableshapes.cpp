// CPU time to read a 100-row module table of each console shape, against the
// table's time on the wire at 115200 baud (10 bits a byte).
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "core/console/ConsoleText.h"
#include "core/replies/UnitTableParser.h"

#include <QStringList>
#include <cstdio>

namespace {

// Builds a synthetic 100-row reply for each table layout and times how long it takes to drop its
// empty lines and parse it, repeated for many rounds. Each shape pairs a header with a row
// template and the kind the parser is told to expect; table() turns that into the lines of a whole
// reply. A shape whose rows are not all read ends the run with an error, so a time is printed only
// for a table that was fully parsed.
struct Shape
{
    const char* name;
    TableKind kind;
    QString header;
    QString row; // %1: the row's number
};

QStringList table(const Shape& shape)
{
    // The first line must suit the kind that is later handed to the parser: "unit" for Unit, "pwr"
    // for Power.
    QStringList lines{shape.kind == TableKind::Unit ? "unit" : "pwr", "@"};
    lines << shape.header;
    // The width of -6 pads the number on the right, so one and two digits take the same room. In
    // the Index layouts the voltage then starts at column 7, right under "Volt", for row 7 as for
    // row 42.
    for (int unit = 0; unit < 100; ++unit)
        lines << shape.row.arg(unit, -6);
    lines << "Command completed successfully"
          << "$$";
    return lines;
}

} // namespace

int main()
{
    readLocalTimeZoneOnce();
    // Serves the shape whose header is the single word "Index", where the header names no column
    // for the values that follow.
    const QString classic =
        "%1 49871  -1200  23000  22400  23400  3320   3330   Dischg   Normal   Normal   Normal   "
        "87%      2025-03-16 14:05:33  85%";
    const QList<Shape> shapes{
        {"described", TableKind::Unit,
         "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Curr.St  Volt.St  Temp.St  "
         "CoulombAH"
         "                CoulombWH               Time",
         "%1 48996  0      27000  20000  20000  3230   3288    Idle     Normal   Normal   Normal    20%      "
         "    "
         "10000 mAH  51%            1234 WH 2025-12-05 05:10:38"},
        {"high voltage", TableKind::Unit,
         "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Volt.St  Temp.St  CoulombAH"
         "                CoulombWH               Time",
         "%1 48996  0      27000  20000  20000  3230   3288    Idle     Normal   Normal    20%          "
         "10000 mAH  "
         "51%            1234 WH 2025-12-05 05:10:38"},
        {"early high voltage", TableKind::Unit,
         "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Volt.St  Temp.St  CoulombAH"
         "               Time",
         "%1 49545  -144   25000  17000  18800  3300   3305    Dischg   Normal   Normal   68%           "
         "33811 mAH "
         "2025-12-04 06:13:53"},
        {"bare Index", TableKind::Unit, "Index", classic},
        {"power", TableKind::Power,
         "Power Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Volt.St  Curr.St  Temp.St  Coulomb "
         " Time"
         "                 B.V.St   B.T.St   MosTempr M.T.St",
         "%1 49726  -3037  29300  26000  26600  3315   3316   Dischg   Normal   Normal   Normal   96%      "
         "2026-07-17 01:20:56  Normal   Normal  27100    Normal"},
        {"power with ids", TableKind::Power,
         "Power Volt   Curr   Tempr  Tlow   Tlow.Id  Thigh  Thigh.Id Vlow   Vlow.Id  Vhigh  Vhigh.Id Base.St "
         " "
         "Volt.St  Curr.St  Temp.St  Coulomb  Time                 B.V.St   B.T.St  MosTempr M.T.St   "
         "SysAlarm.St",
         "%1 49124  -1550  26000  23800  8        24600  0        3274   9        3275   0        Dischg   "
         "Normal   "
         "Normal   Normal   57%      2026-09-11 06:21:27  Normal   Normal  26200    Normal   Normal"},
    };
    // An unset, non-numeric, zero or negative variable falls back to 2000 rounds.
    const int rounds = qEnvironmentVariableIntValue("QVL_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QVL_BENCH_ROUNDS")
                           : 2000;
    for (const Shape& shape : shapes) {
        // Built once outside the timed loop, so putting the text together does not count as
        // reading it.
        const QStringList lines = table(shape);
        qsizetype bytes = 0;
        for (const QString& line : lines)
            bytes += line.size() + 2; // CR LF
        // A table of 11520 bytes would take 11520 * 10 / 115200 = 1 second on the line.
        const double wireSeconds = double(bytes) * 10.0 / 115200.0;
        qsizetype readings = 0;
        const double start = cpuSeconds();
        // Cleaning is repeated in every round because its cost belongs to the figure. Summing the
        // readings gives the check below its number.
        for (int i = 0; i < rounds; ++i)
            readings += UnitTableParser::parse(removeEmptyLines(lines), shape.kind).readings.size();
        const double each = (cpuSeconds() - start) / rounds;
        // 2000 rounds must give 200000 readings. A parser that skipped rows would look fast, so
        // its time is not reported.
        if (readings != qsizetype(rounds) * 100) {
            std::fprintf(stderr, "%s: read %lld of %d rows\n", shape.name,
                         static_cast<long long>(readings / rounds), 100);
            return 1;
        }
        std::printf("%-19s 100 rows: %.3f ms CPU to clean and read, %.3f %% of its %.1f ms on the wire\n",
                    shape.name, each * 1000, 100.0 * each / wireSeconds, wireSeconds * 1000);
        reportWireShare(QString("%1, 100 rows").arg(shape.name), each, wireSeconds, 1);
    }
    return 0;
}
