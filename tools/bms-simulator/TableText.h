/*
 * Pads texts to column width and turns numbers and the local time into text for the table rows.
 */
#pragma once

#include <ctime>
#include <string>

// Column padding and the clock text of the console tables.
inline std::string pad(const std::string& text, size_t width)
{
    // Text as wide as its column or wider still gets one blank, which keeps neighbours apart.
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

inline std::string num(int value)
{
    return std::to_string(value);
}

inline std::string nowText()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}
