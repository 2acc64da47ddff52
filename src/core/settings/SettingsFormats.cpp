/*
 * Converts single values between their text in the settings file and C++ types, keeping no state
 * between calls. One integer parser also serves the reader of own flags and the "#" form of
 * characters, so both take hexadecimal as well as decimal. Unusable input shows up differently by
 * reader: an empty optional, false, zero or the caller's fallback.
 */
#include "SettingsFormats.h"

#include <limits>

namespace SettingsFormats {

std::optional<int> readInteger(const QString& input)
{
    QString text = input;
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    text = text.mid(start);
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text[0] == QLatin1Char('-');
        text.remove(0, 1);
    }
    int base = 10;
    // The sign is already gone here, so "-$10" reads as -16. "0x" is tested first because it takes
    // two characters.
    const qsizetype prefix =
        text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)                                     ? 2
        : text.startsWith(QLatin1Char('$')) || text.startsWith(QLatin1Char('x'), Qt::CaseInsensitive) ? 1
                                                                                                      : 0;
    if (prefix > 0) {
        base = 16;
        text.remove(0, prefix);
    }
    // A lone sign or prefix, such as "-" or "0x", counts as unreadable and not as zero.
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar ch : text) {
        const int digit =
            ch.isDigit() && ch.unicode() < 128 ? ch.unicode() - '0'
            : (base == 16 && ch.toLower() >= QLatin1Char('a') && ch.toLower() <= QLatin1Char('f'))
                ? ch.toLower().unicode() - 'a' + 10
                : -1;
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        // Checked at each digit so that a long text cannot overflow the 64-bit sum. One above the
        // largest int passes, because "-2147483648" is negated only after the loop.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (base == 16 && !negative && value > std::numeric_limits<int>::max())
        return std::nullopt;
    // Without a minus, 2147483648 ends here.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

QString writeOwnFlag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

std::optional<bool> readOwnFlag(const QString& text)
{
    const auto value = readInteger(text);
    if (!value)
        return std::nullopt;
    return *value != 0;
}

QString writePortFlag(bool on)
{
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}

bool readPortFlag(const QString& text)
{
    return text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

QString writeCharacter(quint8 code)
{
    if (code >= 33 && code <= 127)
        return QString(QChar(code));
    return QLatin1Char('#') + QString::number(code);
}

quint8 readCharacter(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // A single "#" is the character itself, code 35, just as writeCharacter leaves it.
    if (text.size() >= 2 && text[0] == QLatin1Char('#')) {
        const auto value = readInteger(text.mid(1));
        // Only the low byte counts: "#300" gives 44.
        return value ? quint8(*value & 0xFF) : 0;
    }
    return quint8(text[0].unicode() & 0xFF);
}

int readChoice(const QString& text, const QStringList& choices, int fallback)
{
    for (int i = 0; i < choices.size(); ++i) {
        if (choices[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return fallback;
}

} // namespace SettingsFormats
