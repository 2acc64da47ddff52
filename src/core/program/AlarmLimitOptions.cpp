/*
 * Offers the alarm limits as command options and reads their texts into AlarmOptions. Most options
 * come from the table AlarmLimits::definitions(), which drives both the list of keys and the
 * reading, so a limit added there appears in both. Cell spread and full-charge days are handled by
 * hand beside it. The first bad value ends the reading with a text for the user; an empty text
 * means that all were accepted.
 */
#include "AlarmLimitOptions.h"

#include "core/settings/AlarmSettings.h"

namespace {
const char* const SpreadKey = "limit-cell-spread";
const char* const FullChargeKey = "full-charge-days";

// The user's text is filled in last, so a "%1" typed by the user is not taken for a placeholder.
QString refusal(const QString& name, int min, int max, const QString& unit, int maxHysteresis,
                const QString& text)
{
    return QStringLiteral("%1 must be %2 to %3 %4, with a hysteresis of 0 to %5 after a comma, not \"%6\"")
        .arg(name)
        .arg(min)
        .arg(max)
        .arg(unit)
        .arg(maxHysteresis)
        .arg(text);
}
} // namespace

// Built once, on the first call; the table's limits come first, then the two options of their own.
const QList<OptionKey>& AlarmLimitOptions::keys()
{
    static const QList<OptionKey> list = [] {
        QList<OptionKey> keys;
        for (const LimitDefinition& definition : AlarmLimits::definitions())
            keys.append({definition.option, "VALUE[,HYSTERESIS]", definition.help});
        keys.append(
            {SpreadKey, "MV[,HYSTERESIS]", "Alarm when a module's cells differ by more (default 100,10)."});
        keys.append({FullChargeKey, "DAYS",
                     "Alarm when the stack has not been fully charged for this long (default "
                     "30, 0: never)."});
        return keys;
    }();
    return list;
}

QString AlarmLimitOptions::read(const QMap<QString, QString>& values, AlarmOptions& options)
{
    for (const LimitDefinition& definition : AlarmLimits::definitions()) {
        const QString name = QString::fromLatin1(definition.option);
        // An absent option leaves the limit in options as it is. One given with an empty text
        // still goes to AlarmLimits::read(), while the two options further down take empty as not
        // given.
        if (!values.contains(name))
            continue;
        const auto limit = AlarmLimits::read(definition, values.value(name));
        if (!limit)
            return refusal(name, definition.min, definition.max, QString::fromUtf8(definition.unit),
                           definition.maxHysteresis, values.value(name));
        // Stored at once, so a later refusal leaves the limits before it already changed.
        options.limits[definition.kind] = *limit;
    }
    const QString days = values.value(QString::fromLatin1(FullChargeKey)).trimmed();
    if (!days.isEmpty()) {
        bool ok = false;
        options.fullChargeDays = days.toInt(&ok);
        // Zero is accepted and means never, as the help says. The ok flag tells a real 0 from text
        // that is no number, for which toInt() also gives 0.
        if (!ok || options.fullChargeDays < 0 || options.fullChargeDays > AlarmOptions::MaxFullChargeDays)
            return QStringLiteral("%1 must be 0 to %2 days, not \"%3\"")
                .arg(QString::fromLatin1(FullChargeKey))
                .arg(AlarmOptions::MaxFullChargeDays)
                .arg(days);
    }
    const QString spread = values.value(QString::fromLatin1(SpreadKey)).trimmed();
    if (spread.isEmpty())
        return QString();
    // The hysteresis now in options goes along with the bounds. The smallest spread is 1 mV, so 0
    // lies outside the range here, unlike the days above.
    const auto limit = AlarmLimits::readOn(spread, 1, AlarmOptions::MaxCellSpreadMv,
                                           options.spreadHysteresisMv, AlarmOptions::MaxSpreadHysteresisMv);
    if (!limit)
        return refusal(QString::fromLatin1(SpreadKey), 1, AlarmOptions::MaxCellSpreadMv, QStringLiteral("mV"),
                       AlarmOptions::MaxSpreadHysteresisMv, spread);
    // Value and hysteresis are written together and only after the text was accepted, so a refused
    // spread leaves both as they were.
    options.cellSpreadMv = limit->value;
    options.spreadHysteresisMv = limit->hysteresis;
    return QString();
}
