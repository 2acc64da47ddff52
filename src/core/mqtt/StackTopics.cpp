/*
 * Builds the topic and entity id strings from three parts fixed at construction: the cleaned stack
 * id and two checked prefixes. The methods after that are plain string assembly without further
 * checks, so the constructor is where a bad prefix gets stopped.
 */
#include "StackTopics.h"

#include "core/records/CellReading.h"
#include "ground/AppError.h"

#include <QStringList>

namespace {

// Trailing slashes are dropped before the checks: "home//" becomes "home", while "/" shrinks to
// nothing and is refused. Splitting at '/' finds empty levels elsewhere, as in "/a" or "a//b".
QString checkedPrefix(QString prefix, const QString& what)
{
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
    // The default needs m_stackId, which the initializer list has already cleaned: "AB 1" gives
    // "qvl/AB_1".
    m_prefix = checkedPrefix(prefix.isEmpty() ? "qvl/" + m_stackId : prefix, "topic prefix");
    m_discoveryPrefix = checkedPrefix(discoveryPrefix.isEmpty() ? DefaultDiscoveryPrefix : discoveryPrefix,
                                      "discovery prefix");
}

QString StackTopics::cleanId(const QString& raw)
{
    // Trimming comes first, or outer blanks would turn into '_'. A blank id becomes "stack", so
    // the topic level is not left empty.
    const QString id = level(raw.trimmed());
    return id.isEmpty() ? QStringLiteral("stack") : id;
}

QString StackTopics::level(const QString& raw)
{
    QString id = raw;
    // isLetterOrNumber() also accepts letters such as 'é', hence the extra limit to ASCII.
    for (QChar& c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '_' && c != '-')
            c = '_';
    return id;
}

QString StackTopics::availability() const
{
    return m_prefix + "/availability";
}

QString StackTopics::stackAvailability() const
{
    return m_prefix + "/stack/availability";
}

QString StackTopics::moduleState(int module) const
{
    return QStringLiteral("%1/module/%2/state").arg(m_prefix).arg(module);
}

QString StackTopics::moduleAvailability(int module) const
{
    return QStringLiteral("%1/module/%2/availability").arg(m_prefix).arg(module);
}

QString StackTopics::cells(int module) const
{
    // The string of a high-voltage "bat" is the stack's; "bat N" numbers modules from 1.
    return module == CellReading::WholeString ? m_prefix + "/stack/cells" : QStringLiteral("%1/module/%2/cells").arg(m_prefix).arg(module);
}

QString StackTopics::stackState() const
{
    return m_prefix + "/stack/state";
}

QString StackTopics::alarms() const
{
    return m_prefix + "/alarms";
}

QString StackTopics::homeAssistantStatus() const
{
    return m_discoveryPrefix + "/status";
}

QString StackTopics::stackEntityId(const QString& what) const
{
    return QStringLiteral("%1_%2").arg(m_stackId, level(what));
}

QString StackTopics::config(const QString& component, const QString& objectId) const
{
    // Both arguments go in unchanged; sensorId() and stackEntityId() return ids that already fit
    // one level.
    return QStringLiteral("%1/%2/%3/config").arg(m_discoveryPrefix, component, objectId);
}

QString StackTopics::sensorId(int module, const QString& quantity) const
{
    return QStringLiteral("%1_%2_%3").arg(m_stackId).arg(module).arg(level(quantity));
}

QString StackTopics::sensorConfig(int module, const QString& quantity) const
{
    return QStringLiteral("%1/sensor/%2/config").arg(m_discoveryPrefix, sensorId(module, quantity));
}
