/*
 * Parses the console's "unit" table into readings. Each line is cut into tokens at blanks; lines
 * before the header and lines not starting with a unit number are passed over in silence. A unit
 * row that is too short gives a warning, and parsing goes on with the next line.
 */
#include "UnitTableParser.h"

#include "ConsoleText.h"

QStringList UnitTableParser::tokenize(const QString& line)
{
    QStringList tokens;
    QString current;
    bool inToken = false;
    QChar quote;
    for (const QChar ch : line) {
        // Inside quotes blanks do not split, and the quotes stay in the token: 1 "a b" 2 gives
        // three tokens, the second being "a b" with its quotes. An unclosed quote runs to the end
        // of the line.
        if (!quote.isNull()) {
            current.append(ch);
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == QLatin1Char(' ')) {
            if (inToken) {
                tokens.append(trimLow(current));
                current.clear();
                inToken = false;
            }
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
            quote = ch;
        current.append(ch);
        inToken = true;
    }
    if (inToken)
        tokens.append(trimLow(current));
    return tokens;
}

bool UnitTableParser::isUnitNumber(const QString& token)
{
    // "0" to "99" written without leading zeros or signs.
    if (token.isEmpty() || token.size() > 2)
        return false;
    for (const QChar ch : token) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    // "7", "0" and "10" pass, "07" does not.
    return token.size() == 1 || token[0] != QLatin1Char('0');
}

UnitTable UnitTableParser::parse(const QStringList& lines)
{
    UnitTable table;
    bool headerSeen = false;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        if (line.contains(QLatin1String("Index"))) {
            headerSeen = true;
            continue;
        }
        const QStringList tokens = tokenize(line);
        if (tokens.isEmpty() || !isUnitNumber(tokens.first()) || !headerSeen)
            continue;
        // Guards the fixed positions below, the highest being 15. Tokens beyond the sixteenth are
        // ignored.
        if (tokens.size() < RowTokens) {
            table.warnings.append(QStringLiteral("Unit row skipped, it has %1 of %2 values: \"%3\"")
                                      .arg(tokens.size())
                                      .arg(RowTokens)
                                      .arg(line));
            continue;
        }
        UnitReading reading;
        reading.unit = tokens[0];
        reading.volt = tokens[1];
        reading.voltState = tokens[10];
        reading.tempState = tokens[11];
        // Drops the one-character suffix: "95%" becomes "95".
        reading.coulomb = tokens[12].chopped(1);
        reading.coulombWh = tokens[15].chopped(1);
        table.readings.append(reading);
    }
    return table;
}
