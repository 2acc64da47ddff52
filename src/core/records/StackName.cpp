/*
 * Turns free text into a stack id and picks a candidate for one out of an info reply. isValid() is
 * defined through clean(), so the two agree on what an id may hold. fromInfo() returns the value
 * as the console gave it, not yet cleaned.
 */
#include "StackName.h"

bool StackName::isValid(const QString& name)
{
    return !name.isEmpty() && clean(name) == name;
}

QString StackName::clean(const QString& raw)
{
    // Trimming first keeps leading blanks from using up MaxLength; blanks inside the name become
    // '_'.
    QString id = raw.trimmed().left(MaxLength);
    for (QChar& c : id) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return id.isEmpty() ? QStringLiteral("stack") : id;
}

QList<QPair<QString, QString>> StackName::infoValues(const QStringList& lines)
{
    QList<QPair<QString, QString>> pairs;
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            pairs.append({line.left(colon).simplified().toLower(), line.mid(colon + 1).trimmed()});
    }
    return pairs;
}

QString StackName::fromInfo(const QStringList& lines)
{
    QString serial;
    for (const auto& [key, value] : infoValues(lines)) {
        if (value.isEmpty() || value == QLatin1String("-"))
            continue;
        if (key == QLatin1String("barcode"))
            return value; // the module's label: the one an owner can read off the case
        // Only the first serial is kept, and only as a fallback: a barcode further down still
        // wins.
        if ((key == QLatin1String("serial number") || key == QLatin1String("serial") ||
             key == QLatin1String("sn")) &&
            serial.isEmpty())
            serial = value;
    }
    return serial;
}
