#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct StatValues
{
    std::optional<QString> cycleTimes;
    std::optional<QString> resetTimes;
};

// Finds the cycle and reset counters in a "stat" reply: lines starting with
// "CYCLE Times" or "Reset Times", value after the first " : ". The last
// matching line wins.
class StatParser
{
public:
    static QString valueAfterSeparator(const QString& line);
    static StatValues parse(const QStringList& lines);
};
