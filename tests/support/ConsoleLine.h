#pragma once

#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "core/console/Poller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

// A console session and its poller without a window over a port, with the
// dialogue as it happened: "send X" when a command goes out, "reply X" when its
// reply is in. Replies count as interpreted, so the first poll moves on; one
// that calls its command unknown is reported as such, as the interpreter does.
struct ConsoleLine
{
    ComPort port;
    ConsoleSession session{port};
    Poller poller{session};
    QStringList events;
    QStringList notices;

    explicit ConsoleLine(const QString& portName)
    {
        ComPortSettings settings = port.settings();
        settings.port = portName;
        port.setSettings(settings);
        QObject::connect(&session, &ConsoleSession::sending,
                         [this](const QString& c) { events << "send " + c; });
        QObject::connect(&session, &ConsoleSession::replyReceived, [this](const ConsoleReply& reply) {
            events << "reply " + reply.command;
            if (reply.lines.filter("Unknown command '" + reply.command + "'").isEmpty())
                poller.markAnswered(reply.command);
            else
                poller.markUnknown(reply.command);
        });
        QObject::connect(&session, &ConsoleSession::notice, [this](const QString& text) { notices << text; });
    }

    // Connect as the button does: open, then the first poll.
    void connectPort()
    {
        port.open();
        poller.startFirstPoll();
    }

    int count(const QString& event) const { return int(events.count(event)); }

    // The first place where a command went out while the one before it was
    // still unanswered; -1 when every send waited for the reply before it.
    int overlap() const
    {
        bool awaiting = false;
        for (int i = 0; i < events.size(); ++i) {
            if (events[i].startsWith("send ")) {
                if (awaiting)
                    return i;
                awaiting = true;
            } else {
                awaiting = false;
            }
        }
        return -1;
    }
};
