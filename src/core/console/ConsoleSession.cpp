/*
 * Sends one command at a time and gathers its reply. sendNow() clears the state of the previous
 * reply and writes the command; receive() then feeds each piece to the reply text, the terminator
 * check and the pager, until complete() hands the reply on. A command that comes during a wake-up
 * or a running listing waits in m_queued, which holds one: a newer command replaces it.
 */
#include "ConsoleSession.h"

#include "ground/AppError.h"
#include "ComPort.h"

ConsoleSession::ConsoleSession(ComPort& port, QObject* parent)
    : QObject(parent), m_port(port), m_reconnect(port), m_wakeUp(port)
{
    connect(&m_reconnect, &PortReconnect::status, this, &ConsoleSession::notice);
    connect(&m_wakeUp, &ConsoleWakeUp::started, this, [this] {
        emit notice(QStringLiteral("The wake-up frame went out at %1 baud; the console is asked again at %2 baud")
                        .arg(ConsoleWakeUp::FrameBaud)
                        .arg(m_port.settings().effectiveBaudRate()));
    });
    connect(&m_wakeUp, &ConsoleWakeUp::failed, this, &ConsoleSession::notice);
    connect(&m_wakeUp, &ConsoleWakeUp::finished, this, &ConsoleSession::sendQueued);
    m_silence.setSingleShot(true);
    m_silence.setInterval(SilenceMs);
    m_listingEnd.setSingleShot(true);
    m_listingEnd.setInterval(ListingEndMs);
    connect(&m_port, &ComPort::bytesArrived, this, &ConsoleSession::onBytesArrived);
    connect(&m_port, &ComPort::closed, &m_silence, &QTimer::stop);
    connect(&m_silence, &QTimer::timeout, this, &ConsoleSession::onSilence);
    connect(&m_listingEnd, &QTimer::timeout, this, &ConsoleSession::sendQueued);
}

void ConsoleSession::setTerminator(const QString& terminator)
{
    m_receive.setTerminator(terminator);
}

void ConsoleSession::send(const QString& command)
{
    if (m_wakeUp.running()) {
        m_queued = command;
        return;
    }
    if (listingRunning() && m_port.connected()) {
        // A key sent now would be taken by the pager; end the listing at its
        // next page and send once its terminator is in.
        m_queued = command;
        // If the terminator does not come in time, this timer sends the queued command anyway.
        m_listingEnd.start();
        return;
    }
    sendNow(command);
}

void ConsoleSession::sendNow(const QString& command)
{
    m_listingEnd.stop();
    m_queued.clear();
    m_receive.reset();
    m_reply.reset();
    m_pager.reset();
    m_pages = 0;
    m_command = command;
    m_sent = true;
    emit sending(command);
    m_port.writeText(command + QStringLiteral("\r\n"));
    // Started after the write, so a write that throws does not start it. Bytes taken in by
    // receive() do not restart it: the time runs from the sending to the complete reply.
    m_silence.start();
}

void ConsoleSession::sendQueued()
{
    if (m_queued.isEmpty())
        return;
    try {
        // A copy, because sendNow() takes a reference and empties m_queued before it uses the
        // text.
        sendNow(QString(m_queued));
    } catch (const AppError& error) {
        emit failed(error.text());
    }
}

void ConsoleSession::onBytesArrived(qint64 count)
{
    receive(m_port.readText(count));
}

void ConsoleSession::receive(const QString& piece)
{
    const QString text = m_lineEnds.normalize(piece);
    emit received(text);
    // Text after the terminator is still passed on through received(), but no longer joins a
    // reply.
    if (m_receive.isComplete()) {
        m_receive.append(piece);
        return;
    }
    const qsizetype fromLine = m_reply.lineCount();
    m_reply.add(text);
    if (m_receive.append(piece)) {
        complete(fromLine);
        return;
    }
    if (m_pager.feed(piece) > 0)
        answerPager();
}

void ConsoleSession::answerPager()
{
    ++m_pages;
    try {
        // With a command waiting, the pager is told to end the listing instead of going on to the
        // next page.
        m_port.writeText(m_queued.isEmpty() ? EnterKey : EndListingKey);
    } catch (const AppError& error) {
        emit notice(error.text());
    }
}

void ConsoleSession::complete(qsizetype fromLine)
{
    m_silence.stop();
    const ConsoleReply reply{m_sent ? m_command : m_commandLine,
                             m_reply.finish(m_receive.terminator(), fromLine), m_sent};
    m_reply.reset();
    emit replyReceived(reply);
    // Looked at after the signal: if a listener has sent a command, sendNow() has emptied m_queued
    // and nothing goes out twice.
    if (!m_queued.isEmpty())
        sendQueued();
}

void ConsoleSession::onSilence()
{
    emit notice(QStringLiteral("No reply to \"%1\" within %2 s; still listening")
                    .arg(m_command)
                    .arg(m_silence.interval() / 1000.0));
    // A copy: a listener may send the next command before the others hear of this one.
    const QString command = m_command;
    emit noReply(command);
}
