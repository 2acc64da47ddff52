#pragma once

#include <QString>

#include <array>
#include <optional>

// The limits an owner may set, beside the alarms the console's own states raise.
enum class LimitKind {
    CellVoltageHigh,
    CellVoltageLow,
    CellTemperatureHigh,
    CellTemperatureLow,
    ModuleTemperatureHigh,
    ModuleTemperatureLow,
    ChargeLow,
};

// What a limit watches and how it is written.
struct LimitDefinition
{
    LimitKind kind;
    const char* key;     // in [Alarms] of the settings file
    const char* option;  // of the logger
    const char* subject; // the alarm's subject, and the label on the Alarms page
    const char* unit;    // "mV", "°C", "%"
    const char* help;    // the logger's --help
    bool high;           // raised above the value (else below)
    int min;
    int max;
    int value;      // proposed when the limit is switched on
    int hysteresis; // the same
    int maxHysteresis;
};

// One limit: off, or raised beyond `value` and cleared only once the value is
// back by `hysteresis`, so that a figure on the edge does not flap.
struct AlarmLimit
{
    bool on = false;
    int value = 0;
    int hysteresis = 0;
    bool operator==(const AlarmLimit&) const = default;
};

class AlarmLimits
{
public:
    static constexpr int Count = 7;

    // All off, with their proposed values.
    AlarmLimits();

    AlarmLimit& operator[](LimitKind kind) { return m_limits[std::size_t(kind)]; }
    const AlarmLimit& operator[](LimitKind kind) const { return m_limits[std::size_t(kind)]; }
    bool operator==(const AlarmLimits&) const = default;

    static const std::array<LimitDefinition, Count>& definitions();
    static const LimitDefinition& definition(LimitKind kind) { return definitions()[std::size_t(kind)]; }

    // "VALUE" or "VALUE,HYSTERESIS" (the proposed hysteresis when left out),
    // "off" or an empty text for off; nothing when it is none of these or
    // out of the limit's range.
    static std::optional<AlarmLimit> read(const LimitDefinition& definition, const QString& text);
    // "VALUE" or "VALUE,HYSTERESIS" within the bounds given, as a limit that is on.
    static std::optional<AlarmLimit> readOn(const QString& text, int min, int max, int hysteresis,
                                            int maxHysteresis);
    static QString write(const AlarmLimit& limit);
    // Whether `figure` is beyond the limit: past its value, or, for an alarm
    // that is `active`, not yet back by the hysteresis.
    static bool beyond(const LimitDefinition& definition, const AlarmLimit& limit, double figure,
                       bool active);

private:
    std::array<AlarmLimit, Count> m_limits;
};
