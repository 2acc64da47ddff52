/*
 * Builds the console's answer to one command line. reply() takes the first word, gets the module
 * listing from m_tables and the cell listing from m_cells, writes the other bodies itself, and
 * wraps the result in echo, "@", an optional "$$" and the prompt. The firmware set beforehand
 * decides which words are known. Asking changes state, since values are drawn from the generators
 * and m_cycles counts up, so a second call is not a repeat of the first.
 */
#include "DeviceConsole.h"

#include "TableText.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {
// Serves two purposes: help() prints it in this order, and generic() answers a word found here
// with a placeholder, any other as unknown. Words with a real answer are picked out by reply()
// before this list is searched.
const std::vector<std::string> Commands = {
    "dc",       "bat",       "canstat",   "canstatus",      "ci",       "coul",       "data",   "datalist",
    "disp",     "getpwr",    "help",      "info",           "log",      "login",      "logout", "logt",
    "md",       "pwr",       "unit",      "sysinfo",        "safetest", "twakeup",    "tsleep", "tshut",
    "thardver", "sleepinfo", "swrec",     "reg75020status", "couls",    "soh",        "stat",   "relayinfo",
    "tbuz",     "tclear",    "teepr",     "tetmp",          "tflash",   "bstartinfo", "tusart", "tcan",
    "ti2c",     "time",      "dtesttime", "tled",           "tmarquee", "tmcir",      "trelay", "tdryio",
    "tmprctrl", "trst",      "tchgcmd",   "tdsgcmd",        "trtdoff",  "tfan",       "tsoh",   "tspi",
    "ttmp",     "updata",    "tvolt"};

// What follows the command word, without blanks around it.
std::string argument(const std::string& command)
{
    // A missing blank and a tail of blanks both leave start at npos, giving an empty argument. In
    // "bat  3 " the start is 5 and the last non-blank is 5, so one character, "3", is taken.
    const size_t space = command.find(' ');
    const size_t start = space == std::string::npos ? space : command.find_first_not_of(' ', space);
    if (start == std::string::npos)
        return "";
    return command.substr(start, command.find_last_not_of(' ') + 1 - start);
}

} // namespace

DeviceConsole::DeviceConsole(int units, unsigned seed)
    : m_units(units), m_random(seed), m_tables(units, seed), m_cells(units, seed)
{
}

void DeviceConsole::setFirmware(ModuleTables::Firmware firmware)
{
    // Both table makers must change together: reply() asks m_tables which family is played, while
    // the bat listing takes its layout from m_cells.
    m_tables.setFirmware(firmware);
    using Firmware = ModuleTables::Firmware;
    using Shape = CellTables::Shape;
    // Six firmwares share four cell layouts, because some differ only in their module table.
    switch (firmware) {
    case Firmware::Described:
    case Firmware::HighVoltage:
        m_cells.setShape(Shape::HighVoltage);
        break;
    case Firmware::HighVoltageEarly:
        m_cells.setShape(Shape::HighVoltageEarly);
        break;
    case Firmware::LowVoltage:
        m_cells.setShape(Shape::LowVoltage);
        break;
    case Firmware::LowVoltageIds:
    case Firmware::LowVoltageMixed:
        m_cells.setShape(Shape::LowVoltageLater);
        break;
    }
}

bool DeviceConsole::pagesByItself(const std::string& command) const
{
    // Without an argument find() gives npos, and substr() then takes the whole command as the
    // word.
    return command.substr(0, command.find(' ')) == "bat" && m_cells.highVoltage();
}

std::string DeviceConsole::reply(const std::string& command, bool terminated)
{
    std::string word = command.substr(0, command.find(' '));
    std::string out = command + "\r\n";
    // An empty line gets its echo and a new prompt, without "@" or "$$". So does a line that
    // starts with a blank, as its first word is empty.
    if (word.empty())
        return out + prompt();
    std::string body;
    // The order of the tests matters. A "unit" that gets past this one can only come from a
    // low-voltage firmware, and "stat" with an argument has to be caught before the plain "stat".
    if (m_tables.answers(word))
        body = m_tables.table(word);
    else if (word == "unit")
        body = unknown(word); // low-voltage consoles have "pwr" instead
    else if (word == "bat")
        body = m_cells.table(argument(command));
    else if (word == "stat" && m_tables.lowVoltage() && !argument(command).empty())
        body = moduleStatistics(std::atoi(argument(command).c_str()));
    else if (word == "stat")
        body = statistics();
    else if ((word == "soh" || word == "pwrsys") && !m_tables.lowVoltage())
        body = unknown(word);
    else if (word == "soh")
        body = cellHealth(std::atoi(argument(command).c_str()));
    else if (word == "pwrsys")
        body = systemHealth();
    else if (word == "info")
        body = information();
    else if (word == "help")
        body = help();
    else
        body = generic(word);
    // The body stands between "@" and the "$$" line, by which a reader can tell where it starts
    // and ends.
    out += "@\r\n" + body;
    if (terminated)
        out += "$$\r\n";
    out += "\r\n" + prompt();
    return out;
}

std::string DeviceConsole::statistics()
{
    // Each plain "stat" adds a cycle, so the first one shows 246 cycles and 249 charges.
    // moduleStatistics() reads the same counter without moving it.
    ++m_cycles;
    std::ostringstream s;
    s << "Device address      : 1\r\n"
      << "CHG Times           : " << m_cycles + 3 << "\r\n"
      << "DSG Times           : " << m_cycles << "\r\n"
      << "CYCLE Times         : " << m_cycles << "\r\n"
      << "Reset Times         : 17\r\n"
      << "Charge Cnt.         : 1234\r\n"
      << "Discharge Cnt.      : 1198\r\n"
      << "COV Times           : 0\r\n"
      << "CUV Times           : 2\r\n"
      << "Command completed successfully\r\n";
    return s.str();
}

// The counters in the order and padding of public "stat N" captures.
std::string DeviceConsole::moduleStatistics(int module)
{
    // std::atoi() gives 0 for text that is no number, so such an argument ends up here too.
    if (module < 1 || module > m_units)
        return "Invalid battery index\r\nCommand completed successfully\r\n";
    // Module 2 with m_cycles at 245 shows 40 + 14 + 0 = 54 cycles; the last term moves between 0
    // and 4 as plain "stat" is asked.
    const int cycles = 40 + 7 * module + m_cycles % 5;
    std::ostringstream s;
    // The colon stands in column 17 and the value is set to the right of 9 columns. Both
    // subtractions are unsigned, so a name may have at most 16 characters and a value at most 9.
    const auto line = [&s](const char* name, long value) {
        s << name << std::string(16 - std::strlen(name), ' ') << ":" << pad("", 9 - num(int(value)).size())
          << value << "\r\n";
    };
    s << "Device address           " << module << "\r\n";
    line("Data Items", 333);
    line("HisData Items", 1800);
    line("Charge Cnt.", 120 + module);
    line("Discharge Cnt.", 364 + module);
    line("Charge Times", 12451);
    line("COC Times", 0);
    line("DOC Times", 0);
    line("SC Times", module == 2 ? 3 : 0);
    line("Bat OV Times", 0);
    line("Bat UV Times", 0);
    line("Shut Times", 7);
    line("Reset Times", 9);
    line("SOH Times", 0);
    line("CYCLE Times", cycles);
    // Gives 99, 98 and 100 for modules 1, 2 and 3, then repeats.
    line("SOH", 100 - module % 3);
    line("Pwr Percent", 57);
    line("Dsg Cap", 3021);
    s << "Command completed successfully\r\n";
    return s.str();
}

// Each cell's health as the public "soh N" capture shows it: a count of
// eight digits, and on the later firmware a status beside it.
std::string DeviceConsole::cellHealth(int module)
{
    if (module < 1 || module > m_units)
        return "Invalid battery index\r\nCommand completed successfully\r\n";
    std::ostringstream s;
    s << "Power   " << module << "\r\n";
    s << "Battery    Voltage    SOHCount   SOHStatus \r\n";
    std::uniform_int_distribution<int> volt(3350, 3370);
    // Cells are numbered from 0 here, though modules count from 1. The voltages are drawn on the
    // spot and do not follow what bat lists for the module.
    for (int cell = 0; cell < 16; ++cell) {
        s << pad(num(cell), 11) << pad(num(volt(m_random)), 11) << "00000000";
        if (m_tables.healthStatus())
            s << "   Normal";
        s << "\r\n";
    }
    s << "Command completed successfully\r\n";
    return s.str();
}

std::string DeviceConsole::systemHealth()
{
    std::ostringstream s;
    const auto line = [&s](const char* name, const std::string& value) {
        // Unsigned as well: a name may have at most 25 characters.
        s << name << std::string(25 - std::strlen(name), ' ') << ": " << value << "\r\n";
    };
    s << "System is idle\r\n";
    line("Total Num", num(m_units));
    line("Present Num", num(m_units));
    line("Sleep Num", "0");
    line("System Volt", "49726 mV");
    line("System Curr", "0 mA");
    // Remaining and full charge both grow with the stack, so their ratio stays at the 96 % given
    // below: 16 units make 1536000 of 1600000.
    line("System RC", num(m_units * 96000) + " mAH");
    line("System FCC", num(m_units * 100000) + " mAH");
    line("System SOC", "96 %");
    line("System SOH", "99 %");
    line("Highest voltage", "3316 mV");
    line("Average voltage", "3315 mV");
    line("Lowest voltage", "3314 mV");
    s << "Command completed successfully\r\n";
    return s.str();
}

std::string DeviceConsole::information()
{
    std::ostringstream s;
    s << "Device address      : 1\r\n"
      << "Manufacturer        : QVL Systems test console\r\n"
      << "Device name         : SC0500A-100S\r\n"
      << "Board version       : H48050\r\n"
      << "Main Soft version   : B69.6\r\n"
      << "Soft  version       : V1.4\r\n"
      << "Boot  version       : V2.0\r\n"
      << "Comm version        : V2.0\r\n"
      << "Release Date        : 24-06-13\r\n"
      << "Barcode             : " << m_barcode << "\r\n"
      << "\r\n"
      << "Rated               : 48V/100AH\r\n"
      << "Cell Number         : 15\r\n"
      << "Unit Number         : " << m_units << "\r\n"
      << "Max Dischg Curr     : -100000mA\r\n"
      << "Max Charge Curr     : 100000mA\r\n"
      << "Console Port rate   : 115200\r\n"
      << "Command completed successfully\r\n";
    return s.str();
}

std::string DeviceConsole::help()
{
    std::string s = "Commands:\r\n";
    for (const std::string& command : Commands) {
        // "unit" is left out for low-voltage firmwares, which answer it as unknown.
        if (command != "unit" || m_tables.answers(command))
            s += "  " + command + "\r\n";
    }
    return s + "Command completed successfully\r\n";
}

std::string DeviceConsole::generic(const std::string& command)
{
    for (const std::string& known : Commands) {
        if (known == command)
            return command + " : simulated console, nothing to show\r\nCommand completed successfully\r\n";
    }
    return unknown(command);
}

std::string DeviceConsole::unknown(const std::string& command)
{
    // Unlike the other bodies, this one has no line of successful completion.
    return "Unknown command '" + command + "' - try 'help'\r\n";
}
