/*
 * Keeps a fixed table of console commands and looks up the description for a typed line. hintFor()
 * relies on indexOfCommand(), and both read the table through entries(), so an index from one fits
 * the other. Nothing changes the table after it is built, and an unknown command gives an empty
 * hint rather than an error.
 */
#include "CommandCatalogue.h"

// The list is built at the first call and lives until the program ends, so callers may keep the
// reference. An index is a position in this order: inserting an entry shifts those after it, so an
// index should not be stored across program versions.
const QList<CatalogueEntry>& CommandCatalogue::entries()
{
    // Some descriptions end in a different word than the command they stand for
    // ("dc"/"adc", "tbuz"/"tbuzz", ...): that is how the device documents them.
    static const QList<CatalogueEntry> list = {
        {"dc", "Addr show - adc"},
        {"bat", "Battery data show - bat"},
        {"canstat", "can stat - canstat"},
        {"canstatus", "canstatus - canstatus"},
        {"ci", "Current Comm Info"},
        {"coul", "Show coulomb info"},
        {"data", "History data load - data [event/history/misc][item]"},
        {"datalist",
         "Show recorded data - datalist [event/history/misc][item/bat][batnun][volt/curr/temp/coul][item]"},
        {"disp", "Display Info at regular intervals - disp [pwr/val]/[volt/curr/temp] / disp [bat] [batNo]"},
        {"getpwr", "Get power Info - getpwr"},
        {"help", "Help [cmd]"},
        {"info", "Device information - info"},
        {"log", "Log information show - log"},
        {"login", "Login Admin mode - login [password]"},
        {"logout", "user mode  - logout"},
        {"logt", "Log test - logt [data]"},
        {"md", "Memory dump - md [width][Addr][size]"},
        {"pwr", "Power data show - pwr"},
        {"unit", "Unit data show - unit"},
        {"sysinfo", "System Info - sysinfo"},
        {"safetest", "safetest - safetest [cpu/interrupt/stack/ram/flash]"},
        {"twakeup", "Test Wake Up - twakeup"},
        {"tsleep", "Test sleep - tsleep"},
        {"tshut", "Test Shut Down - tshut"},
        {"thardver", "Test Hard Version - thardver [val]"},
        {"sleepinfo", "Sleep info show - sleepinfo:show;  sleep [idleslpcnt/uvslpcnt/errslpcnt/selfwkupcnt] "
                      "[val],val unit: 1 second"},
        {"swrec", "Self-Waking Rec data show - swrec"},
        {"reg75020status", "reg75020 start charging -reg75020start"},
        {"couls", "Coulomb calc type - couls [iah/vah]"},
        {"soh", "State of health - soh"},
        {"stat", "Statistic data show - stat"},
        {"relayinfo", "show relay info - relayinfo"},
        {"tbuz", "Test Buzz - tbuzz"},
        {"tclear", "test clear record on chip- tclear"},
        {"teepr", "Device EEPROM test - teepr"},
        {"tetmp", "test enviroment temperature - tetmp"},
        {"tflash", "Device Flash test - tflash"},
        {"bstartinfo", "Show BlackStart Info - bstartinfo"},
        {"tusart", "Usart test - tusart"},
        {"tcan", "Test can port - tcan [port#]"},
        {"ti2c", "I2C test - ti2c"},
        {"time",
         "Time - time [year](2-stellig!) [month](2-stellig!) [day](2-stellig!) [hour] [minute] [second]"},
        {"dtesttime", "Device Test Time - dtesttime [year] [month] [day] [hour] [minute] [second]"},
        {"tled", "Test Led - tled"},
        {"tmarquee", "Test Marquee - tmarquee"},
        {"tmcir", "Test Main Circuit - tmcir [relaynum] [volt] [curr]"},
        {"trelay", "Test Relay - trelay"},
        {"tdryio", "Test DryIO - tdryio"},
        {"tmprctrl", "Bat tmpr ctrl - tmprctrl [flag]/[flag][batid][val]"},
        {"trst", "Test Soft Reset - trst"},
        {"tchgcmd", "Test Chg Cmd - tchgcmd"},
        {"tdsgcmd", "Test Dsg Cmd - tchgcmd"},
        {"trtdoff", "Relay time delay off - trtdoff"},
        {"tfan", "Test Fan Speed - tfan [val]"},
        {"tsoh", "test soh - tsoh"},
        {"tspi", "SPI test - tspi"},
        {"ttmp", "test battery temperature - ttmp"},
        {"updata", "updata system - updata"},
        {"tvolt", "test battery voltage - tvolt"},
    };
    return list;
}

int CommandCatalogue::indexOfCommand(const QString& text)
{
    const auto& list = entries();
    for (int i = 0; i < list.size(); ++i) {
        // The whole text is compared, not its start, so "log" cannot match "login". "PWR" finds
        // "pwr" at index 17, but "pwr 1" or "pwr" with a trailing space finds nothing, because
        // neither arguments nor blanks are cut off.
        if (list[i].command.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString CommandCatalogue::hintFor(const QString& commandLine)
{
    const int index = indexOfCommand(commandLine);
    // Index 0 is a real entry, so the test is for a negative value: "dc" gives 0 and the hint
    // "Addr show - adc". Once a user types an argument after the command, the hint becomes empty.
    return index < 0 ? QString() : entries()[index].description;
}
