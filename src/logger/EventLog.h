#pragma once

#include <QString>

// One line per event on standard error, which the journal keeps with its
// time. Callers never hand it a secret; it only keeps lines whole and short.
class EventLog
{
public:
    static constexpr int MaxLineLength = 1000;

    void line(const QString& text) const;
    // Errors and notices that stop the program, prefixed with its name.
    void fatal(const QString& text) const;
};
