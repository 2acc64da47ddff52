/*
 * Splits counter lines into names and values in two ways: at the first colon, or, without one, at
 * the last blank before a whole number. Values stay text here, and leadingNumber() turns one into
 * a figure when a caller asks for it.
 */
#include "KeyValueLines.h"

#include "core/console/ConsoleText.h"

namespace {

QString plainName(QString name)
{
    // Padding is cut from the end only, so dots and blanks inside a name survive.
    while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QLatin1Char('.') ||
                               name.back() == QLatin1Char('\t')))
        name.chop(1);
    return trimLow(name);
}

bool isNumber(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

} // namespace

QList<ColumnValue> KeyValueLines::read(const QStringList& lines, const QString& echo)
{
    QList<ColumnValue> values;
    for (const QString& line : lines) {
        if (trimLow(line) == echo)
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0) {
            const QString name = plainName(line.left(colon));
            // A time ("12:30") is no separator of a name.
            if (!name.isEmpty() && !name.back().isDigit())
                values.append({name, trimLow(line.mid(colon + 1))});
            // A line with a colon is finished here even when its name was refused, so it is never
            // tried as a name and number.
            continue;
        }
        const QString text = trimLow(line);
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
        // "Device address     1" splits at the last blank into "Device address" and "1"; a last
        // word that is no whole number drops the line.
        if (blank > 0 && isNumber(text.mid(blank + 1)))
            values.append({plainName(text.left(blank)), text.mid(blank + 1)});
    }
    return values;
}

std::optional<double> KeyValueLines::leadingNumber(const QString& value)
{
    const QString text = trimLow(value);
    qsizetype end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
        ++end;
    // "87 %" stops at the blank and gives 87; an empty text, a lone sign or "1.2.3" fails the
    // conversion and gives none.
    while (end < text.size() && (text[end].isDigit() || text[end] == QLatin1Char('.')))
        ++end;
    bool ok = false;
    const double number = text.left(end).toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}
