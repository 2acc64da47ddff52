#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A current of known steps that every module carries, for checking what is
// made of the readings (the logger's energy): "AMPERES:SECONDS,..." played
// from the first module table asked, then no current. While it plays, each
// module stands at Millivolts, so the energy of the profile is exact.
class CurrentProfile
{
public:
    static constexpr int Millivolts = 51200;

    // Empty text, or a problem with `text`.
    static std::string read(const std::string& text, CurrentProfile& profile);

    // Profile seconds per second of the clock (a day in minutes for a long check).
    void setSpeed(double speed) { m_speed = speed; }
    // The current now, in milliamperes; the profile starts at the first call.
    int milliamperesNow();

private:
    struct Step
    {
        double amperes;
        double seconds;
    };
    std::vector<Step> m_steps;
    double m_speed = 1;
    std::optional<std::chrono::steady_clock::time_point> m_start;
};
