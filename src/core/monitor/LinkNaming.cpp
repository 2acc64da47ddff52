/*
 * Feeds the settings, the port and "info" replies into the naming rule and puts the resulting id
 * on the link, whose later updates carry it.
 */
#include "LinkNaming.h"

#include "StackLink.h"
#include "core/updates/StackUpdate.h"

LinkNaming::LinkNaming(StackLink& link, QObject* parent) : QObject(parent), m_link(link)
{
    m_link.setStack(m_naming.id());
}

void LinkNaming::setSettings(const QString& configured, const QString& port)
{
    m_naming.setConfigured(configured);
    m_naming.setPort(port);
    apply();
}

void LinkNaming::take(const StackUpdate& update)
{
    if (const auto* info = update.content<DeviceInfo>()) {
        m_naming.infoRead(info->lines);
        apply();
    }
}

void LinkNaming::apply()
{
    m_link.setStack(m_naming.id());
    // Emitted after each apply, even when the id came out unchanged.
    emit named(m_link.stack());
}
