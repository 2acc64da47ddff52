// CPU time to read a cell table, from the reply's lines as the session hands
// them on to every cell's figures and each module's lowest, highest and
// spread: a high-voltage string of 120 cells (paged, its properties above the
// header) and a low-voltage module of 16. Against the table's time on the
// wire at 115200 baud (10 bits a byte).
#include "BenchSupport.h"
#include "core/replies/CellTableParser.h"

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Keeps the measured work from being optimised away.
volatile int g_check = 0;

const QString Pager = QStringLiteral("Press [Enter] to be continued,other key to exit");

QStringList stringTable(int cells)
{
    QStringList lines{"bat", "@", "Time: 2025-12-05 05:11:10", "A.Tempr: 20933", "C.Curr : 25000   mA",
                      "D.Curr : -25000  mA", "B.State: Idle", "BalVolt: 3360",
                      "Bat  Volt Curr    Tempr   V.State T.State AH(mAH)       WH(mWH)            Bal"};
    for (int cell = 0; cell < cells; ++cell) {
        if (cell > 0 && cell % 30 == 0)
            lines << Pager << QString(Pager.size(), ' ');
        lines << QString("%1%2 -1200   %3   Normal  Normal   59%    29465  58%        92932   %4")
                     .arg(cell, -5)
                     .arg(3240 + cell % 50)
                     .arg(19000 + cell % 7 * 100)
                     .arg(cell % 17 == 0 ? "Y" : "N");
    }
    return lines << "Command completed successfully"
                 << "$$";
}

QStringList moduleTable(int cells)
{
    QStringList lines{"bat 3", "@",
                      "Battery  Volt     Curr     Tempr    Base State   Volt. State  Curr. State  Temp. State  "
                      "SOC      Coulomb      BAL"};
    for (int cell = 0; cell < cells; ++cell) {
        lines << QString("%1%2 4076     %3    Charge       Normal       Normal       Normal       89%      "
                         "42586 mAH    N")
                     .arg(cell, -9)
                     .arg(3370 + cell % 13, -8)
                     .arg(14000 + cell % 3 * 1000);
    }
    return lines << "Command completed successfully"
                 << "$$";
}

struct Spread
{
    int lowest = 0;
    int highest = 0;
    int weakest = -1;
};

// What a view makes of the readings: each module's lowest and highest cell.
Spread spreadOf(const CellTable& table)
{
    Spread spread{INT_MAX, INT_MIN, -1};
    for (const CellReading& r : table.readings) {
        if (r.voltageMv < spread.lowest) {
            spread.lowest = r.voltageMv;
            spread.weakest = r.cell;
        }
        spread.highest = std::max(spread.highest, r.voltageMv);
    }
    return spread;
}

void measure(const char* name, const QStringList& lines, int module, int cells, int rounds)
{
    qsizetype bytes = 0;
    for (const QString& line : lines)
        bytes += line.size() + 3; // a row ends in CR CR LF at most
    const double wireSeconds = double(bytes) * 10.0 / 115200.0;
    int check = 0;
    const double start = cpuSeconds();
    for (int i = 0; i < rounds; ++i) {
        const CellTable table = CellTableParser::parse(lines, module);
        check += int(table.readings.size()) + spreadOf(table).weakest;
    }
    const double each = (cpuSeconds() - start) / rounds;
    const CellTable table = CellTableParser::parse(lines, module);
    if (table.readings.size() != cells || !table.warnings.isEmpty()) {
        std::fprintf(stderr, "%s: read %d of %d cells: %s\n", name, int(table.readings.size()), cells,
                     qPrintable(table.warnings.join(QLatin1Char(' '))));
        return;
    }
    g_check = check;
    std::printf("%-34s %8.1f us CPU per table (%.3f %% of its %.0f ms on the wire)\n", name, each * 1e6,
                100.0 * each / wireSeconds, wireSeconds * 1000);
    reportWireShare(name, each, wireSeconds, 1);
}

} // namespace

int main()
{
    const int rounds = qEnvironmentVariableIntValue("QVL_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QVL_BENCH_ROUNDS")
                           : 2000;
    measure("bat, string of 120 cells, paged", stringTable(120), CellReading::WholeString, 120, rounds);
    measure("bat, string of 60 cells", stringTable(60), CellReading::WholeString, 60, rounds);
    measure("bat 3, module of 16 cells", moduleTable(16), 3, 16, rounds * 4);
    // A sweep of 16 low-voltage modules: 16 listings of 16 cells.
    const QStringList module = moduleTable(16);
    double start = cpuSeconds();
    for (int i = 0; i < rounds / 10; ++i) {
        for (int m = 1; m <= 16; ++m)
            g_check = g_check + spreadOf(CellTableParser::parse(module, m)).weakest;
    }
    const double sweep = (cpuSeconds() - start) / (rounds / 10);
    qsizetype bytes = 0;
    for (const QString& line : module)
        bytes += line.size() + 3;
    const double wire = 16 * double(bytes) * 10.0 / 115200.0;
    std::printf("%-34s %8.1f us CPU per sweep (%.3f %% of its %.0f ms on the wire)\n", "sweep of 16 modules x 16 cells",
                sweep * 1e6, 100.0 * sweep / wire, wire * 1000);
    reportWireShare("sweep of 16 modules x 16 cells", sweep, wire, 1);
    return 0;
}
