#pragma once

#include "CellTables.h"
#include "ModuleTables.h"

#include <random>
#include <string>

// What the battery's console answers, as text with CR LF line ends. Values are
// made up but move a little between calls, as a real stack's do.
class DeviceConsole
{
public:
    explicit DeviceConsole(int units, unsigned seed);

    // Reply to one command line (without its line end), echo included and the
    // terminator and next prompt at the end. `terminated` false drops the "$$".
    std::string reply(const std::string& command, bool terminated = true);
    std::string prompt() const { return "pylon>"; }
    void setFirmware(ModuleTables::Firmware firmware);
    // What "info" names as the barcode, which tells one stack from another.
    void setBarcode(const std::string& barcode) { m_barcode = barcode; }
    CellTables& cells() { return m_cells; }
    ModuleTables& tables() { return m_tables; }
    // Whether the real console pages this command's listing by itself.
    bool pagesByItself(const std::string& command) const;

private:
    std::string statistics();
    // The health listings of low-voltage consoles: "stat N", "soh N", "pwrsys".
    std::string moduleStatistics(int module);
    std::string cellHealth(int module);
    std::string systemHealth();
    std::string information();
    std::string help();
    std::string generic(const std::string& command);
    static std::string unknown(const std::string& command);

    int m_units;
    std::mt19937 m_random;
    ModuleTables m_tables;
    CellTables m_cells;
    int m_cycles = 245;
    std::string m_barcode = "SIM0000000000001";
};
