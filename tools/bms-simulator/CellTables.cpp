/*
 * Makes up the text of battery cell tables and changes it a little from one call to the next.
 * table() picks the string's or a module's layout; both first let the cells drift, then draw the
 * charge and print the rows with the faults laid over them. Cells, their sunk voltage and the
 * charge are kept by module number, with 0 for the string. The random numbers all come from
 * m_random, so adding or reordering a draw changes what follows, even for the same seed. readFault
 * turns a text into a Fault of the sort that fault() looks up.
 */
#include "CellTables.h"

#include "TableText.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr int StringCells = 60;
constexpr int ModuleCells = 15;
constexpr int LowestSunkMv = 2500;
constexpr int BalancingLiftMv = 20;

// Keeps empty parts, so a::b gives three parts and an empty text gives one. A field left out thus
// reaches the checks in readFault as an empty text.
std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end = text.find(separator); end != std::string::npos; end = text.find(separator, start)) {
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The limit of six digits keeps std::stoi from overflowing; signs and blanks are refused. value is
// overwritten even when the range check then fails.
bool readNumber(const std::string& text, int low, int high, int& value)
{
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return false;
    value = std::stoi(text);
    return value >= low && value <= high;
}

} // namespace

// Returns an empty text on success and otherwise the reason. fault may already be partly filled
// when an error comes back. For example, sink:0:5:30 describes cell 5 of the string losing 30 mV
// at each drift; without the last part, sinkMv stays as the caller passed it.
std::string CellTables::readFault(const std::string& text, Fault& fault)
{
    const std::vector<std::string> parts = splitAt(text, ':');
    if (parts.size() < 3 || parts.size() > 4)
        return "expected KIND:MODULE:CELL[:VALUE]";
    if (parts[0] == "sink")
        fault.kind = Fault::Kind::Sink;
    else if (parts[0] == "balance")
        fault.kind = Fault::Kind::Balance;
    else if (parts[0] == "state")
        fault.kind = Fault::Kind::State;
    else
        return "unknown kind '" + parts[0] + "' (sink, balance or state)";
    if (!readNumber(parts[1], 0, 99, fault.module))
        return "MODULE is 0 (the string of bat) to 99";
    if (!readNumber(parts[2], 0, MaxCells - 1, fault.cell))
        return "CELL is 0 to " + std::to_string(MaxCells - 1);
    if (parts.size() == 4) {
        if (fault.kind == Fault::Kind::Sink && !readNumber(parts[3], 1, 1000, fault.sinkMv))
            return "MV is 1 to 1000";
        if (fault.kind == Fault::Kind::State) {
            if (parts[3].empty() || !std::all_of(parts[3].begin(), parts[3].end(), ::isalpha))
                return "TEXT is a word of letters";
            fault.state = parts[3];
        }
        if (fault.kind == Fault::Kind::Balance)
            return "balance takes no value";
    }
    return "";
}

CellTables::CellTables(int modules, unsigned seed) : m_modules(modules), m_random(seed + 2) {}

int CellTables::cellCount() const
{
    if (m_cells > 0)
        return m_cells;
    return highVoltage() ? StringCells : ModuleCells;
}

// Creates missing cells on first use and never removes any. The integer division cuts a
// temperature to whole thousands: 22999 becomes 22000.
std::vector<CellTables::Cell>& CellTables::cellsOf(int module)
{
    std::vector<Cell>& cells = m_cellsByModule[module];
    std::uniform_int_distribution<int> volt(3290, 3325);
    std::uniform_int_distribution<int> temp(19000, 23000);
    while (int(cells.size()) < cellCount())
        cells.push_back({volt(m_random), temp(m_random) / 1000 * 1000});
    return cells;
}

const CellTables::Fault* CellTables::fault(Fault::Kind kind, int module, int cell) const
{
    for (const Fault& f : m_faults) {
        if (f.kind == kind && f.module == module && f.cell == cell)
            return &f;
    }
    return nullptr;
}

void CellTables::drift(int module)
{
    std::vector<Cell>& cells = cellsOf(module);
    std::uniform_int_distribution<int> step(-2, 2);
    std::uniform_int_distribution<int> warm(-1, 1);
    for (int i = 0; i < int(cells.size()); ++i) {
        Cell& cell = cells[size_t(i)];
        cell.voltMv = std::clamp(cell.voltMv + step(m_random), 3270, 3345);
        cell.tempMilliC = std::clamp(cell.tempMilliC + 100 * warm(m_random), 15000, 28000);
        // The loss adds up apart from voltMv, so the clamp above cannot pull it back: with sinkMv
        // 30 the cell is 90 mV down after three tables.
        if (const Fault* sink = fault(Fault::Kind::Sink, module, i))
            cell.sunkMv += sink->sinkMv;
    }
}

// The module's cells must exist already, or at() throws; drift sees to that. The floor applies
// before the lift: 3300 mV with 900 sunk gives 2500, and 2520 if the cell is balancing.
int CellTables::shownVolt(int module, int cell) const
{
    const Cell& c = m_cellsByModule.at(module)[size_t(cell)];
    const int lift = fault(Fault::Kind::Balance, module, cell) ? BalancingLiftMv : 0;
    return std::max(LowestSunkMv, c.voltMv - c.sunkMv) + lift;
}

int CellTables::nextCharge(int module)
{
    auto [at, added] = m_chargeByModule.try_emplace(module, 0);
    // The first call starts at 55 to 64 or at 80 to 89; later calls move by at most 1 within 5 to
    // 99.
    if (added)
        at->second = (highVoltage() ? 55 : 80) + int(m_random() % 10);
    else
        at->second = std::clamp(at->second + int(m_random() % 3) - 1, 5, 99);
    return at->second;
}

std::string CellTables::table(const std::string& argument)
{
    // The string's console lists the string whatever is asked; a module's
    // console lists itself when no number is given.
    if (highVoltage())
        return stringTable();
    if (argument.empty())
        return moduleTable(1);
    int module = 0;
    // 0 is refused because it stands for the string.
    if (!readNumber(argument, 1, 99, module) || module > m_modules)
        return "Invalid battery number " + argument + "\r\n";
    return moduleTable(module);
}

std::string CellTables::stringTable()
{
    const int module = 0;
    drift(module);
    const bool energy = m_shape == Shape::HighVoltage;
    std::uniform_int_distribution<int> current(-2500, 2500);
    std::uniform_int_distribution<int> spread(-2, 2);
    int curr = current(m_random);
    // Small currents become exactly 0, which is what the state Idle is tied to.
    if (std::abs(curr) < 300)
        curr = 0;
    const int soc = nextCharge(module);
    const std::vector<Cell>& cells = cellsOf(module);
    long tempSum = 0;
    for (const Cell& c : cells)
        tempSum += c.tempMilliC;

    std::ostringstream s;
    s << "Time: " << nowText() << "\r\n"
      << "A.Tempr: " << tempSum / long(cells.size()) << "\r\n"
      << "C.Curr : 25000   mA\r\n"
      << "D.Curr : -25000  mA\r\n"
      << "B.State: " << (curr == 0 ? "Idle" : curr > 0 ? "Charge" : "Dischg") << "\r\n"
      << "BalVolt: 3360\r\n"
      << "Bat  Volt Curr    Tempr   V.State T.State AH(mAH)       " << (energy ? "WH(mWH)            " : "")
      << "Bal\r\n";
    for (int i = 0; i < int(cells.size()); ++i) {
        const Fault* state = fault(Fault::Kind::State, module, i);
        // With soc 60 and a spread of 2, ah is 62 and wh is 61, printed as 62% 30965 and 61%
        // 97722. As soc is never below 5, ah stays at 3 or more.
        const int ah = std::clamp(soc + spread(m_random), 0, 100);
        const int wh = std::max(0, ah - 1);
        s << pad(num(i), 5) << pad(num(shownVolt(module, i)), 5) << pad(num(curr), 8)
          << pad(num(cells[size_t(i)].tempMilliC), 8) << pad(state ? state->state : "Normal", 8)
          << pad("Normal", 9) << pad(num(ah) + "%", 7) << pad(num(ah * 500 - 35), 7);
        // Must follow the same flag as the header, or the columns no longer match their names.
        if (energy)
            s << pad(num(wh) + "%", 11) << pad(num(wh * 1602), 8);
        s << (fault(Fault::Kind::Balance, module, i) ? "Y" : "N") << "\r\n";
    }
    s << "Command completed successfully\r\n";
    return s.str();
}

std::string CellTables::moduleTable(int module)
{
    drift(module);
    const bool later = m_shape == Shape::LowVoltageLater;
    std::uniform_int_distribution<int> current(-4000, 4500);
    int curr = current(m_random);
    if (std::abs(curr) < 300)
        curr = 0;
    const int soc = nextCharge(module);
    const std::string base = curr == 0 ? "Idle" : curr > 0 ? "Charge" : "Dischg";
    const std::vector<Cell>& cells = cellsOf(module);
    // The rows of these tables end in CR CR LF: a CR of their own before the line end.
    std::ostringstream s;
    s << "Battery  Volt     Curr     Tempr    Base State   Volt. State  Curr. State  Temp. State  "
      << (later ? "SOC      Coulomb      BAL" : "Coulomb") << "\r\r\n";
    for (int i = 0; i < int(cells.size()); ++i) {
        const Fault* state = fault(Fault::Kind::State, module, i);
        // All cells of a module show the same charge: soc 85 gives 85 * 478 + 50 = 40680 mAH.
        const std::string figure = num(soc * 478 + 50) + " mAH";
        s << pad(num(i), 9) << pad(num(shownVolt(module, i)), 9) << pad(num(curr), 9)
          << pad(num(cells[size_t(i)].tempMilliC), 9) << pad(base, 13) << pad(state ? state->state : "Normal", 13)
          << pad("Normal", 13);
        if (later) {
            s << pad("Normal", 13) << pad(num(soc) + "%", 9) << pad(figure, 13)
              << (fault(Fault::Kind::Balance, module, i) ? "Y" : "N");
        } else {
            s << pad("Normal", 14) << pad(num(soc) + "%", 9) << figure;
        }
        s << "\r\r\n";
    }
    // Unlike the header and the rows, this line ends in a plain CR LF.
    s << "Command completed successfully\r\n";
    return s.str();
}
