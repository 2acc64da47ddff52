#include "DeviceConsole.h"

#include <cstdio>
#include <ctime>
#include <sstream>
#include <vector>

namespace {
const std::vector<std::string> Commands = {
    "dc",       "bat",       "canstat",   "canstatus",      "ci",       "coul",       "data",   "datalist",
    "disp",     "getpwr",    "help",      "info",           "log",      "login",      "logout", "logt",
    "md",       "pwr",       "unit",      "sysinfo",        "safetest", "twakeup",    "tsleep", "tshut",
    "thardver", "sleepinfo", "swrec",     "reg75020status", "couls",    "soh",        "stat",   "relayinfo",
    "tbuz",     "tclear",    "teepr",     "tetmp",          "tflash",   "bstartinfo", "tusart", "tcan",
    "ti2c",     "time",      "dtesttime", "tled",           "tmarquee", "tmcir",      "trelay", "tdryio",
    "tmprctrl", "trst",      "tchgcmd",   "tdsgcmd",        "trtdoff",  "tfan",       "tsoh",   "tspi",
    "ttmp",     "updata",    "tvolt"};

std::string pad(const std::string& text, size_t width)
{
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string nowText()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}
} // namespace

DeviceConsole::DeviceConsole(int units, unsigned seed) : m_units(units), m_random(seed) {}

std::string DeviceConsole::reply(const std::string& command, bool terminated)
{
    std::string word = command.substr(0, command.find(' '));
    std::string out = command + "\r\n";
    if (word.empty())
        return out + prompt();
    std::string body;
    if (word == "unit")
        body = unitTable();
    else if (word == "stat")
        body = statistics();
    else if (word == "info")
        body = information();
    else if (word == "help")
        body = help();
    else
        body = generic(word);
    out += "@\r\n" + body;
    if (terminated)
        out += "$$\r\n";
    out += "\r\n" + prompt();
    return out;
}

std::string DeviceConsole::unitTable()
{
    std::uniform_int_distribution<int> volt(49700, 50100);
    std::uniform_int_distribution<int> current(-2500, 2500);
    std::uniform_int_distribution<int> temp(21000, 26000);
    std::uniform_int_distribution<int> soc(62, 99);
    std::ostringstream s;
    s << "Index  Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Curr.St  Volt.St  Temp.St  "
         "Coulomb  Time                 WH.Coulomb\r\n";
    const std::string time = nowText();
    for (int unit = 1; unit <= m_units; ++unit) {
        const int v = volt(m_random);
        const int t = temp(m_random);
        const int c = current(m_random);
        const int ah = soc(m_random);
        const int wh = std::max(0, ah - int(m_random() % 3));
        s << pad(std::to_string(unit), 7) << pad(std::to_string(v), 7) << pad(std::to_string(c), 7)
          << pad(std::to_string(t), 7) << pad(std::to_string(t - 600), 7) << pad(std::to_string(t + 400), 7)
          << pad(std::to_string(v / 15 - 4), 7) << pad(std::to_string(v / 15 + 5), 7)
          << pad(c < 0 ? "Dischg" : "Charge", 9) << pad("Normal", 9) << pad("Normal", 9) << pad("Normal", 9)
          << pad(std::to_string(ah) + "%", 9) << pad(time, 21) << wh << "%\r\n";
    }
    s << "Command completed successfully\r\n";
    return s.str();
}

std::string DeviceConsole::statistics()
{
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
      << "Barcode             : SIM0000000000001\r\n"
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
    for (const std::string& command : Commands)
        s += "  " + command + "\r\n";
    return s + "Command completed successfully\r\n";
}

std::string DeviceConsole::generic(const std::string& command)
{
    for (const std::string& known : Commands) {
        if (known == command)
            return command + " : simulated console, nothing to show\r\nCommand completed successfully\r\n";
    }
    return "Unknown command '" + command + "'\r\n";
}
