#include "ChargePercent.h"

std::optional<double> ChargePercent::parse(const QString& text)
{
    QString plain = text.trimmed();
    if (plain.endsWith(QLatin1Char('%')))
        plain.chop(1);
    // A sign, digits, then at most one decimal mark: no blanks, exponents,
    // group marks or words, which Qt's number readers would take or refuse
    // by the locale.
    qsizetype at = plain.startsWith(QLatin1Char('+')) || plain.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype firstDigit = at;
    while (at < plain.size() && plain[at].isDigit() && plain[at].unicode() < 128)
        ++at;
    if (at == firstDigit)
        return std::nullopt;
    if (at < plain.size() && (plain[at] == QLatin1Char('.') || plain[at] == QLatin1Char(','))) {
        plain[at] = QLatin1Char('.');
        ++at;
        while (at < plain.size() && plain[at].isDigit() && plain[at].unicode() < 128)
            ++at;
    }
    if (at != plain.size())
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}
