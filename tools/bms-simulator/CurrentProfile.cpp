/*
 * Turns a text of steps into a list and plays it against the steady clock: the first reading fixes
 * the start, and each reading walks the steps by the scaled time elapsed since then.
 */
#include "CurrentProfile.h"

#include <cmath>
#include <sstream>

std::string CurrentProfile::read(const std::string& text, CurrentProfile& profile)
{
    profile.m_steps.clear();
    std::stringstream list(text);
    std::string step;
    while (std::getline(list, step, ',')) {
        const size_t colon = step.find(':');
        if (colon == std::string::npos)
            return "a step is AMPERES:SECONDS, not '" + step + "'";
        char* end = nullptr;
        const double amperes = std::strtod(step.c_str(), &end);
        const double seconds = std::strtod(step.c_str() + colon + 1, nullptr);
        // Negated comparisons also turn away NaN, and the amperes must end right at the colon.
        if (end != step.c_str() + colon || !(std::abs(amperes) <= 1000) || !(seconds > 0))
            return "a step is AMPERES:SECONDS with a current of at most 1000 A and a time above 0, not '" +
                   step + "'";
        profile.m_steps.push_back({amperes, seconds});
    }
    return profile.m_steps.empty() ? "no steps" : "";
}

int CurrentProfile::milliamperesNow()
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_start)
        m_start = now;
    double second = std::chrono::duration<double>(now - *m_start).count() * m_speed;
    // With "10:5,-4:10", second 7 lies 2 seconds into the next step: -4000.
    for (const Step& step : m_steps) {
        if (second < step.seconds)
            return int(std::lround(step.amperes * 1000));
        second -= step.seconds;
    }
    return 0;
}
