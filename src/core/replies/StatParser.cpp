#include "StatParser.h"

#include "core/console/ConsoleText.h"

QString StatParser::valueAfterSeparator(const QString& line)
{
    // Without a separator this starts at the line's second character, as the
    // device's own tools read it.
    const qsizetype separator = line.indexOf(QLatin1String(" : "));
    return trimLow(line.mid(separator + 2));
}

StatValues StatParser::parse(const QStringList& lines)
{
    StatValues values;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("CYCLE Times")))
            values.cycleTimes = valueAfterSeparator(line);
        if (line.startsWith(QLatin1String("Reset Times")))
            values.resetTimes = valueAfterSeparator(line);
    }
    return values;
}
