/*
 * Turns what the port and the session signal into StackUpdate values, each stamped with the
 * current stack id and the clock's time, and emits them through one signal. A reply is parsed
 * first; a module table reaches the poller before the listeners hear the update, the answered or
 * unknown mark only afterwards.
 */
#include "StackLink.h"

#include "core/cells/CellModuleList.h"
#include "core/console/Poller.h"
#include "core/replies/ReplyReader.h"
#include "ground/Environment.h"

StackLink::StackLink(const Environment& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_opening(m_port), m_session(m_port)
{
    connect(&m_session, &ConsoleSession::replyReceived, this, &StackLink::readReply);
    m_poller = std::make_unique<Poller>(m_session);
    connect(&m_session, &ConsoleSession::noReply, this,
            [this](const QString& command) { send(StackUpdate::Event::ConsoleSilent, command); });
    connect(&m_port, &ComPort::opened, this, [this] { send(StackUpdate::Event::PortOpened); });
    connect(&m_port, &ComPort::deviceLost, this,
            [this](const QString& reason) { send(StackUpdate::Event::PortLost, QString(), reason); });
}

StackLink::~StackLink()
{
    // Connections would otherwise last until ~QObject, after m_stack and the poller are gone, so a
    // port signal during teardown would run send() on destroyed members.
    m_port.disconnect(this);
}

void StackLink::send(StackUpdate::Event event, const QString& command, const QString& text)
{
    StackUpdate update;
    update.event = event;
    update.stack = m_stack;
    update.time = m_clock.now();
    update.command = command;
    update.text = text;
    emit this->update(update);
}

void StackLink::readReply(const ConsoleReply& reply)
{
    StackUpdate update;
    update.event = StackUpdate::Event::ReplyRead;
    update.stack = m_stack;
    update.time = m_clock.now();
    update.reading = ReplyReader::read(reply, m_stack, update.time);
    update.command = reply.command;
    // Other replies leave the poller's module list as it was.
    if (const auto* table = update.reading.get<ModuleTableReading>())
        m_poller->setCellModules(CellModuleList::present(table->modules));
    emit this->update(update);
    // What the reply answered steers the poll once everyone has heard it.
    if (update.reading.get<CommandUnknown>())
        m_poller->markUnknown(reply.command);
    else if (update.reading.answered)
        m_poller->markAnswered(reply.command);
}
