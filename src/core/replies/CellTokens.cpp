/*
 * Cuts a line into views and tests single tokens against narrow ASCII forms. The number readers
 * share digits(), whose length limit keeps values within an int, and they give nullopt for a token
 * that does not fit, not a partial value. The views from split() point into the caller's text and
 * must not outlive it.
 */
#include "CellTokens.h"

namespace CellTokens {

namespace {
// QChar::isDigit() would also accept digits of other scripts, for which subtracting '0' gives a
// wrong value.
bool isDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

bool isAsciiLetter(QChar ch)
{
    return (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'));
}

// `maxDigits` must not exceed 9: 999999999 fits an int, ten digits may not.
std::optional<int> digits(QStringView token, qsizetype maxDigits)
{
    if (token.isEmpty() || token.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const QChar ch : token) {
        if (!isDigit(ch))
            return std::nullopt;
        value = value * 10 + (ch.unicode() - u'0');
    }
    return value;
}
} // namespace

Tokens split(QStringView line)
{
    Tokens tokens;
    qsizetype start = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i].unicode() <= 0x20) {
            if (start >= 0)
                tokens.append(line.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    // The last token has no separator after it to close it in the loop.
    if (start >= 0)
        tokens.append(line.mid(start));
    return tokens;
}

std::optional<int> integer(QStringView token)
{
    const bool negative = token.startsWith(QLatin1Char('-'));
    // A lone "-" leaves an empty rest, which digits() refuses, as it does the rest of "--5".
    const std::optional<int> value = digits(negative ? token.mid(1) : token, 9);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

std::optional<int> percent(QStringView token)
{
    if (!token.endsWith(QLatin1Char('%')))
        return std::nullopt;
    // Up to "999%" passes here; the limit of 100 is applied by the table parser's range check.
    return digits(token.chopped(1), 3);
}

std::optional<int> cellIndex(QStringView token)
{
    // "07" is refused, while a single "0" is a valid index.
    if (token.size() > 1 && token.front() == QLatin1Char('0'))
        return std::nullopt;
    return digits(token, 3);
}

bool isAmountUnit(QStringView token)
{
    if (token.size() < 2 || token.size() > 4)
        return false;
    for (const QChar ch : token) {
        if (!isAsciiLetter(ch))
            return false;
    }
    return token.endsWith(QLatin1String("AH"), Qt::CaseInsensitive) ||
           token.endsWith(QLatin1String("WH"), Qt::CaseInsensitive);
}

bool isStateWord(QStringView token)
{
    if (token.isEmpty() || !isAsciiLetter(token.front()))
        return false;
    for (const QChar ch : token) {
        if (!isAsciiLetter(ch) && ch != QLatin1Char('.') && ch != QLatin1Char('-') && ch != QLatin1Char('_'))
            return false;
    }
    return true;
}

std::optional<bool> flag(QStringView token)
{
    for (const char* yes : {"Y", "Yes", "1", "On"}) {
        if (token.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const char* no : {"N", "No", "0", "Off"}) {
        if (token.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

} // namespace CellTokens
