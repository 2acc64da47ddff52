#include "OncePoll.h"

#include "EventLog.h"
#include "ModuleStateReader.h"
#include "PollText.h"

#include <cstdio>

OncePoll::OncePoll(const QString& port, const QString& stateDir, QObject* parent)
    : QObject(parent), m_portName(port), m_environment(stateDir), m_session(m_port), m_poller(m_session),
      m_unusedSession(stateDir, QStringLiteral("qvl-once-unused")), m_unusedStore(m_unusedSession),
      m_stores(m_memory, m_unusedStore), m_interpreter(m_session, m_stores, m_memory, m_environment)
{
    ComPortSettings settings = m_port.settings();
    settings.port = port;
    m_port.setSettings(settings);
    m_memory.open();
    m_stores.update(false);
    connect(&m_interpreter, &ReplyInterpreter::commandAnswered, &m_poller, &Poller::markAnswered);
    connect(&m_interpreter, &ReplyInterpreter::commandUnknown, &m_poller, &Poller::markUnknown);
    connect(&m_interpreter, &ReplyInterpreter::moduleTableRead, this, [this](const QList<UnitReading>& rows) {
        m_rows = rows;
        m_readAt = m_environment.now();
    });
    connect(&m_interpreter, &ReplyInterpreter::statReceived, this, [this](const StatValues& v) { m_stat = v; });
    connect(&m_interpreter, &ReplyInterpreter::problem, this,
            [](const QString& text) { EventLog().line(text); });
    connect(&m_session, &ConsoleSession::replyReceived, this, [this] {
        // After the interpreter, which heard the reply first.
        if (m_poller.firstPollPending().isEmpty())
            succeed();
    });
    connect(&m_session, &ConsoleSession::noReply, this, [this](const QString& command) {
        fail(QStringLiteral("no reply from the console on %1 to \"%2\" within %3 s")
                 .arg(m_portName, command)
                 .arg(m_session.silenceMs() / 1000));
    });
    connect(&m_port, &ComPort::deviceLost, this, [this](const QString& reason) {
        fail(QStringLiteral("the console on %1 went away: %2").arg(m_portName, reason));
    });
    connect(&m_poller, &Poller::failed, this, &OncePoll::fail);
}

void OncePoll::start()
{
    try {
        m_port.open();
    } catch (const AppError& error) {
        fail(QStringLiteral("cannot open %1: %2").arg(m_portName, error.text()));
        return;
    }
    m_poller.startFirstPoll();
}

void OncePoll::fail(const QString& text)
{
    if (m_done)
        return;
    m_done = true;
    m_port.close();
    EventLog().fatal(text);
    emit finished(1);
}

void OncePoll::succeed()
{
    if (m_done)
        return;
    m_done = true;
    m_port.close();
    const QList<ModuleState> modules = ModuleStateReader::read(m_rows, m_readAt);
    const QString text =
        PollText::render(m_portName, modules, ModuleStateReader::figures(m_stat, int(modules.size()), m_readAt));
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    emit finished(0);
}
