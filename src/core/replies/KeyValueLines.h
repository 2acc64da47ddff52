#pragma once

#include "core/records/ModuleReading.h"

#include <QList>
#include <QStringList>

#include <optional>

// The "name : value" lines of a console's counters ("stat N", "pwrsys"): the
// name without the blanks or dots that pad it, the value trimmed. A line
// without a colon that ends in a number ("Device address     1") is read
// the same way; other lines ("@", the closing line) and the command's echo
// are none.
class KeyValueLines
{
public:
    static QList<ColumnValue> read(const QStringList& lines, const QString& echo);
    // The number a value begins with ("87 %", "49500 mV", "100"), or none.
    static std::optional<double> leadingNumber(const QString& value);
};
