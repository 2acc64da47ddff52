#pragma once

#include "CurrentProfile.h"

#include <optional>
#include <random>
#include <string>

// The per-module tables of the console families, with made-up values: the
// "unit" table of the high-voltage firmwares and the "pwr" table of
// low-voltage stacks, which do not know "unit".
class ModuleTables
{
public:
    enum class Firmware { Described, HighVoltage, HighVoltageEarly, LowVoltage, LowVoltageIds, LowVoltageMixed };
    struct Name
    {
        const char* name;
        Firmware firmware;
        const char* description;
    };
    static const Name Names[6];

    ModuleTables(int units, unsigned seed);

    void setFirmware(Firmware firmware) { m_firmware = firmware; }
    // Every module carries the profile's current at its voltage.
    void setProfile(const CurrentProfile& profile) { m_profile = profile; }
    bool lowVoltage() const
    {
        return m_firmware == Firmware::LowVoltage || m_firmware == Firmware::LowVoltageIds ||
               m_firmware == Firmware::LowVoltageMixed;
    }
    // Whether the cells' health lines carry a status column.
    bool healthStatus() const { return m_firmware != Firmware::LowVoltage; }
    // Whether this firmware's console answers the command with a table.
    bool answers(const std::string& command) const;
    // The table and its closing line, CR LF line ends.
    std::string table(const std::string& command);

private:
    struct Module
    {
        int volt, current, temp, ah;
    };
    Module nextModule();
    std::string unitTable();
    std::string powerTable();

    int m_units;
    Firmware m_firmware = Firmware::Described;
    std::optional<CurrentProfile> m_profile;
    std::mt19937 m_random;
};
