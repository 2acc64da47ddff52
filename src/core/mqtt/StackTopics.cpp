/*
 * Builds the MQTT topic strings of one stack. The constructor cleans the id and checks both
 * prefixes once, throwing if a prefix cannot be used, so the const methods merely join stored
 * parts. A quantity is inserted as given, so callers must pass text that fits a topic level.
 */
#include "StackTopics.h"

#include "ground/AppError.h"

#include <QStringList>

namespace {

QString checkedPrefix(QString prefix, const QString& what)
{
    // "qvl/a//" becomes "qvl/a", while "/" becomes empty and is refused below. A leading '/' is
    // refused too, because split() then yields an empty first level.
    while (prefix.endsWith('/'))
        prefix.chop(1);
    if (prefix.isEmpty() || prefix.contains('+') || prefix.contains('#') || prefix.contains(QChar(0)) ||
        prefix.split('/').contains(QString()))
        throw AppError(QStringLiteral("The MQTT %1 \"%2\" is not a topic: levels without '+' and '#', "
                                      "separated by single '/'")
                           .arg(what, prefix));
    return prefix;
}

} // namespace

StackTopics::StackTopics(const QString& stackId, const QString& prefix, const QString& discoveryPrefix)
    : m_stackId(cleanId(stackId))
{
    m_prefix = checkedPrefix(prefix.isEmpty() ? "qvl/" + m_stackId : prefix, "topic prefix");
    m_discoveryPrefix = checkedPrefix(discoveryPrefix.isEmpty() ? DefaultDiscoveryPrefix : discoveryPrefix,
                                      "discovery prefix");
}

QString StackTopics::cleanId(const QString& raw)
{
    QString id = raw.trimmed();
    // Outer blanks are already gone, so only inner ones turn into '_': " A 1 " gives "A_1".
    for (QChar& c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '_' && c != '-')
            c = '_';
    return id.isEmpty() ? QStringLiteral("stack") : id;
}

QString StackTopics::availability() const
{
    return m_prefix + "/availability";
}

QString StackTopics::moduleState(int module) const
{
    return QStringLiteral("%1/module/%2/state").arg(m_prefix).arg(module);
}

QString StackTopics::stackState() const
{
    return m_prefix + "/stack/state";
}

QString StackTopics::sensorId(int module, const QString& quantity) const
{
    // cleanId() leaves no '%' in the id, so the chained arg() calls cannot take part of it for a
    // placeholder.
    return QStringLiteral("%1_%2_%3").arg(m_stackId).arg(module).arg(quantity);
}

QString StackTopics::sensorConfig(int module, const QString& quantity) const
{
    return QStringLiteral("%1/sensor/%2/config").arg(m_discoveryPrefix, sensorId(module, quantity));
}
