/*
 * Picks the stack id by rank: the configured name as given, else the name from "info", else one
 * made of the port, the last two cleaned.
 */
#include "StackNaming.h"

#include "core/records/StackName.h"

void StackNaming::setPort(const QString& port)
{
    if (port != m_port)
        m_fromInfo.clear();
    m_port = port;
}

void StackNaming::infoRead(const QStringList& lines)
{
    // A reply that names nothing keeps the earlier name.
    const QString named = StackName::fromInfo(lines).trimmed();
    if (!named.isEmpty())
        m_fromInfo = named;
}

QString StackNaming::id() const
{
    if (!m_configured.isEmpty())
        return m_configured;
    if (!m_fromInfo.isEmpty())
        return StackName::clean(m_fromInfo);
    return fromPort(m_port);
}

QString StackNaming::fromPort(const QString& port)
{
    QString name = port;
    // "/dev/ttyUSB0" becomes "port-ttyUSB0" before cleaning.
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    return StackName::clean(QStringLiteral("port-") + name);
}
