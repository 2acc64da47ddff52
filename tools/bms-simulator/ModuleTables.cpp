/*
 * Writes the per-module listings row by row, with the columns chosen by m_firmware. A caller asks
 * answers() whether the command belongs to the firmware and then table() for the text. Each
 * module's row takes fresh values from nextModule(), and no module is remembered between listings.
 * A profile, once set, replaces voltage and current, while temperature and charge stay random.
 */
#include "ModuleTables.h"

#include "TableText.h"

#include <algorithm>
#include <sstream>

namespace {

// A low-voltage console lists this many power slots, the empty ones as absent.
constexpr int PowerSlots = 16;

} // namespace

// The option parser looks firmwares up by the first text and the usage text prints the first and
// last. The array size is fixed in the class, so a new row needs a new size there.
const ModuleTables::Name ModuleTables::Names[6] = {
    {"described", Firmware::Described,
     "unit table with Curr.St, AH and WH with their figures; bat of the string (default)"},
    {"hv", Firmware::HighVoltage, "later high-voltage unit table: no Curr.St; bat of the string"},
    {"hv-early", Firmware::HighVoltageEarly, "earlier high-voltage unit table: no Curr.St, no WH; bat without WH"},
    {"lv", Firmware::LowVoltage, "low-voltage stack: no \"unit\", a \"pwr\" table; bat N per module"},
    {"lv-ids", Firmware::LowVoltageIds,
     "low-voltage stack whose \"pwr\" table has id and alarm columns; bat N with SOC and BAL"},
    {"lv-mixed", Firmware::LowVoltageMixed,
     "lv-ids master with slaves of an older firmware: their \"pwr\" rows end before the last three columns"},
};

ModuleTables::ModuleTables(int units, unsigned seed) : m_units(units), m_random(seed) {}

bool ModuleTables::answers(const std::string& command) const
{
    return command == (lowVoltage() ? "pwr" : "unit");
}

std::string ModuleTables::table(const std::string& command)
{
    // Relies on answers() having been asked: whatever is not "pwr" gets the unit table.
    return command == "pwr" ? powerTable() : unitTable();
}

ModuleTables::Module ModuleTables::nextModule()
{
    std::uniform_int_distribution<int> volt(49700, 50100);
    std::uniform_int_distribution<int> current(-2500, 2500);
    std::uniform_int_distribution<int> temp(21000, 26000);
    std::uniform_int_distribution<int> soc(62, 99);
    // Braces evaluate their values from left to right, so one seed gives the same draws in the
    // same order; call arguments would not promise that.
    Module module{volt(m_random), current(m_random), temp(m_random), soc(m_random)};
    // The draws above are made even when a profile overrides two of them, so temperature and
    // charge come out the same for a seed with or without one.
    if (m_profile) {
        module.volt = CurrentProfile::Millivolts;
        module.current = m_profile->milliamperesNow();
    }
    return module;
}

std::string ModuleTables::unitTable()
{
    const bool currState = m_firmware == Firmware::Described;
    const bool wh = m_firmware != Firmware::HighVoltageEarly;
    std::ostringstream s;
    s << "AverageTempr: " << 18650 + int(m_random() % 900) << "\r\n";
    s << "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  " << (currState ? "Curr.St  " : "")
      << "Volt.St  Temp.St  CoulombAH                " << (wh ? "CoulombWH               " : "")
      << "Time\r\n";
    // Taken once, so all rows of a listing carry the same time.
    const std::string time = nowText();
    for (int unit = 1; unit <= m_units; ++unit) {
        const Module m = nextModule();
        // The WH percentage trails the AH one by 0 to 2 points.
        const int whPercent = std::max(0, m.ah - int(m_random() % 3));
        // The extremes come from the row's own values: 50000 mV over 15 cells is 3333, listed as
        // 3329 and 3338. The sign of the current picks the state, and zero counts as charging.
        s << pad(num(unit), 7) << pad(num(m.volt), 7) << pad(num(m.current), 7) << pad(num(m.temp), 7)
          << pad(num(m.temp - 600), 7) << pad(num(m.temp + 400), 7) << pad(num(m.volt / 15 - 4), 7)
          << pad(num(m.volt / 15 + 5), 8) << pad(m.current < 0 ? "Dischg" : "Charge", 9);
        if (currState)
            s << pad("Normal", 9);
        // One percent stands for 500 mAH here and 24 WH below: 80 % shows as 40000 mAH, and as
        // 1920 WH.
        s << pad("Normal", 9) << pad("Normal", 10) << pad(num(m.ah) + "%", 13) << pad(num(m.ah * 500), 6)
          << "mAH  ";
        if (wh)
            s << pad(num(whPercent) + "%", 15) << num(whPercent * 24) << " WH ";
        s << time << "\r\n";
    }
    s << "Command completed successfully\r\n";
    return s.str();
}

std::string ModuleTables::powerTable()
{
    const bool ids = m_firmware == Firmware::LowVoltageIds || m_firmware == Firmware::LowVoltageMixed;
    const bool mixed = m_firmware == Firmware::LowVoltageMixed;
    std::ostringstream s;
    s << "Power Volt   Curr   Tempr  Tlow   " << (ids ? "Tlow.Id  " : "") << "Thigh  "
      << (ids ? "Thigh.Id " : "") << "Vlow   " << (ids ? "Vlow.Id  " : "") << "Vhigh  "
      << (ids ? "Vhigh.Id " : "")
      << "Base.St  Volt.St  Curr.St  Temp.St  Coulomb  Time                 B.V.St   B.T.St  MosTempr M.T.St"
      << (ids ? "   SysAlarm.St" : "") << "\r\n";
    const std::string time = nowText();
    // A stack of 4 fills rows 5 to 16 with absent slots; one of 20 lists 20 rows and none absent.
    for (int power = 1; power <= std::max(m_units, PowerSlots); ++power) {
        if (power > m_units) {
            // The captured absent rows end long before the header does.
            s << pad(num(power), 6);
            // Seven dashes fill the columns from Volt to Vhigh, eleven the four id columns as
            // well.
            for (int i = 0; i < (ids ? (mixed ? 7 : 11) : 7); ++i)
                s << pad("-", 7);
            s << pad("Absent", 9);
            for (int i = 0; i < (ids ? (mixed ? 7 : 11) : 10); ++i)
                s << pad("-", 9);
            s << "\r\n";
            continue;
        }
        const Module m = nextModule();
        // Gives an empty text when the table has no id columns, so one chain of output serves both
        // layouts. The random argument is drawn either way, which keeps the values of a seed equal
        // across them.
        const auto id = [&](int value) { return ids ? pad(num(value), 9) : std::string(); };
        s << pad(num(power), 6) << pad(num(m.volt), 7) << pad(num(m.current), 7) << pad(num(m.temp), 7)
          << pad(num(m.temp - 600), 7) << id(int(m_random() % 15)) << pad(num(m.temp + 400), 7)
          << id(int(m_random() % 15)) << pad(num(m.volt / 15 - 4), 7) << id(int(m_random() % 15))
          << pad(num(m.volt / 15 + 5), 7) << id(int(m_random() % 15))
          << pad(m.current < 0 ? "Dischg" : "Charge", 9) << pad("Normal", 9) << pad("Normal", 9)
          << pad("Normal", 9) << pad(num(m.ah) + "%", 9) << pad(time, 21) << pad("Normal", 9) << "Normal";
        // A slave of an older firmware ends its row before the master's last columns.
        if (!mixed || power == 1)
            s << "  " << pad(num(m.temp + 1200), 9) << "Normal" << (ids ? "   Normal" : "");
        s << "\r\n";
    }
    s << "Command completed successfully\r\n";
    return s.str();
}
