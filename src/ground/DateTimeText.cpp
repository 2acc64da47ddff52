/*
 * Takes the region's date and time patterns, adjusts each in a helper, and joins the two texts
 * unless the time is midnight.
 */
#include "DateTimeText.h"

#include <QRegularExpression>

namespace {
QString dateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Widening a pattern that has four already would double them: "dd.MM.yyyy" would become
    // "dd.MM.yyyyyyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString timeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop the zone ("t", "tttt") and the blanks or brackets around it.
    static const QRegularExpression zone(QStringLiteral("\\s*[(]?t+[)]?\\s*"));
    format.remove(zone);
    return format.trimmed();
}
} // namespace

QString formatCreated(const QDateTime& created, const QLocale& locale)
{
    if (!created.isValid())
        return QString();
    QString date = locale.toString(created.date(), dateFormat(locale));
    // Compared to the millisecond, so 00:00:00.001 still shows its time.
    if (created.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(created.time(), timeFormat(locale));
}
