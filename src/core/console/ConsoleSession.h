#pragma once

#include "ConsoleReply.h"
#include "ConsoleWakeUp.h"
#include "LineEndNormalizer.h"
#include "PortReconnect.h"
#include "ReplyAssembler.h"
#include "ReplyCollector.h"
#include "StreamMatcher.h"

#include <QObject>
#include <QTimer>

class ComPort;

// The dialogue with the console: sends commands, assembles what comes back and
// hands each complete reply on as a value, with the command it answers. It
// answers the pager of long listings by itself and says when a reply is
// overdue. What to ask and when is the poller's business, not the session's.
class ConsoleSession : public QObject
{
    Q_OBJECT
public:
    static constexpr int SilenceMs = 10000;
    static constexpr int ListingEndMs = 3000;
    static inline const QString EnterKey = QStringLiteral("\r");
    static inline const QString EndListingKey = QStringLiteral("q");

    explicit ConsoleSession(ComPort& port, QObject* parent = nullptr);

    ComPort& port() const { return m_port; }
    // Completion follows this text; empty means "$$".
    void setTerminator(const QString& terminator);
    // What the command line holds: the command a reply answers when nothing was sent.
    void setCommandLine(const QString& text) { m_commandLine = text; }
    // How long after a send a missing reply is reported (once).
    void setSilenceMs(int ms) { m_silence.setInterval(ms); }
    int silenceMs() const { return m_silence.interval(); }

    // Sends the command and a line end; the receive buffer starts anew. While
    // a paged listing runs, the listing is ended first and the command goes
    // out after its terminator. Throws "Port Not Open" on a closed port.
    void send(const QString& command);
    // A command went out and its reply has not completed yet.
    bool awaitingReply() const { return m_sent && !m_receive.isComplete(); }
    // Everything received since the last send (bounded).
    const ReplyAssembler& receiveBuffer() const { return m_receive; }
    bool listingRunning() const { return m_pages > 0 && !m_receive.isComplete(); }
    const QString& queuedCommand() const { return m_queued; }

    // Opens a vanished device again; off until switched on.
    PortReconnect& reconnect() { return m_reconnect; }
    // Wakes a console that sleeps at 1200 baud; a command sent meanwhile
    // goes out once the set speed is back.
    ConsoleWakeUp& wakeUp() { return m_wakeUp; }
    const ConsoleWakeUp& wakeUp() const { return m_wakeUp; }

signals:
    // A command goes out now: the reply console starts anew.
    void sending(const QString& command);
    // Received text, every line end as one '\n'.
    void received(const QString& text);
    void replyReceived(const ConsoleReply& reply);
    // Nothing has completed `command`'s reply within the silence time; the
    // notice says so, and a reply that comes later still counts.
    void noReply(const QString& command);
    // Something the operator should know, shown without blocking.
    void notice(const QString& text);
    // An error of the session's own action (a queued command could not go out).
    void failed(const QString& text);

private:
    void onBytesArrived(qint64 count);
    void receive(const QString& piece);
    void sendNow(const QString& command);
    void complete(qsizetype fromLine);
    void answerPager();
    void onSilence();
    void sendQueued();

    ComPort& m_port;
    ReplyAssembler m_receive;
    LineEndNormalizer m_lineEnds;
    ReplyCollector m_reply;
    StreamMatcher m_pager{ReplyCollector::PagerText};
    QTimer m_silence;
    QTimer m_listingEnd;
    QString m_command;
    QString m_commandLine;
    QString m_queued;
    int m_pages = 0;
    bool m_sent = false;
    PortReconnect m_reconnect;
    ConsoleWakeUp m_wakeUp;
};
