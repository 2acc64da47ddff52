#pragma once

#include "core/updates/StackUpdate.h"
#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "core/console/PortOpening.h"

#include <QObject>

#include <memory>

class Environment;
class Poller;
struct ConsoleReply;

// The line to one stack: its port, the console session on it, the poller and
// the one reconnect. Each complete reply is read here, once; what it said
// steers the poll and goes on as one update, as does a silent console, a
// port opened or lost.
class StackLink : public QObject
{
    Q_OBJECT
public:
    explicit StackLink(const Environment& clock, QObject* parent = nullptr);
    ~StackLink() override;

    ComPort& port() { return m_port; }
    const ComPort& port() const { return m_port; }
    PortOpening& opening() { return m_opening; }
    ConsoleSession& session() { return m_session; }
    const ConsoleSession& session() const { return m_session; }
    Poller& poller() { return *m_poller; }
    const Poller& poller() const { return *m_poller; }

    // The stack's id, which every update carries; empty until it is known.
    void setStack(const QString& id) { m_stack = id; }
    const QString& stack() const { return m_stack; }

    // Reads a complete reply as if the session had just received it.
    void readReply(const ConsoleReply& reply);

signals:
    void update(const StackUpdate& update);

private:
    void send(StackUpdate::Event event, const QString& command = QString(), const QString& text = QString());

    const Environment& m_clock;
    ComPort m_port;
    PortOpening m_opening;
    ConsoleSession m_session;
    // Made after the link listens to the session: the poller hears a reply
    // once it has been read.
    std::unique_ptr<Poller> m_poller;
    QString m_stack;
};
