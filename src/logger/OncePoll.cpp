/*
 * Runs a single poll, driven by signals, from opening the port to an exit code. start() opens the
 * port and starts the first poll, and onUpdate() keeps the rows and "stat" values as they are
 * read. Once a reply leaves the poller with nothing pending, succeed() prints them. A failed
 * opening, a silent console, a lost port and a failed poll all go to fail(). m_done lets only the
 * first of the two endings through.
 */
#include "OncePoll.h"

#include "EventLog.h"
#include "core/console/Poller.h"
#include "ground/AppError.h"
#include "core/monitor/StackLink.h"
#include "core/mqtt/ModuleStateReader.h"
#include "PollText.h"

#include <cstdio>

OncePoll::OncePoll(const QString& port, const QString& stateDir, QObject* parent)
    : QObject(parent), m_portName(port), m_environment(stateDir), m_monitor(m_environment),
      m_link(m_monitor.addLink())
{
    // The settings are read back and only the port replaced, so the others stay as the link has
    // them.
    ComPortSettings settings = m_link.port().settings();
    settings.port = port;
    m_link.port().setSettings(settings);
    connect(&m_monitor, &StackMonitor::problem, this, [](const QString& text) { EventLog().line(text); });
    connect(&m_monitor, &StackMonitor::updated, this, &OncePoll::onUpdate);
    connect(&m_link.poller(), &Poller::failed, this, &OncePoll::fail);
    connect(&m_link.session(), &ConsoleSession::replyReceived, this, [this] {
        // After the link, which read the reply and told the poller.
        if (m_link.poller().firstPollPending().isEmpty())
            succeed();
    });
}

void OncePoll::onUpdate(const StackUpdate& update)
{
    switch (update.event) {
    case StackUpdate::Event::ReplyRead:
        if (const auto* table = update.content<ModuleTableReading>()) {
            m_rows = table->modules;
            m_readAt = update.time;
        } else if (const auto* values = update.content<StatValues>()) {
            m_stat = *values;
        }
        break;
    case StackUpdate::Event::ConsoleSilent:
        // Whole seconds by integer division: 2500 ms would read as 2 s.
        fail(QStringLiteral("no reply from the console on %1 to \"%2\" within %3 s")
                 .arg(m_portName, update.command)
                 .arg(m_link.session().silenceMs() / 1000));
        break;
    case StackUpdate::Event::PortLost:
        fail(QStringLiteral("the console on %1 went away: %2").arg(m_portName, update.text));
        break;
    default:
        break;
    }
}

void OncePoll::start()
{
    // A failed opening emits finished(1) from inside this call, so receivers have to be connected
    // before start().
    try {
        m_link.port().open();
    } catch (const AppError& error) {
        fail(QStringLiteral("cannot open %1: %2").arg(m_portName, error.text()));
        return;
    }
    m_link.poller().startFirstPoll();
}

void OncePoll::fail(const QString& text)
{
    if (m_done)
        return;
    // Set before the port closes, so that whatever the closing sets off stops at the test above
    // and finished() is emitted once.
    m_done = true;
    m_link.port().close();
    EventLog().fatal(text);
    emit finished(1);
}

void OncePoll::succeed()
{
    if (m_done)
        return;
    m_done = true;
    m_link.port().close();
    // The count printed is that of the modules kept here, not of the rows read: five rows of which
    // two have no voltage give 3.
    const QList<ModuleState> modules = ModuleStateReader::read(m_rows, m_readAt);
    const QString text =
        PollText::render(m_portName, modules, ModuleStateReader::figures(m_stat, int(modules.size()), m_readAt));
    // Written as UTF-8 bytes whatever the locale, and flushed so that the text is out before
    // finished(0) ends the program.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    emit finished(0);
}
