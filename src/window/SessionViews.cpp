/*
 * Connects the port, the console session and the reply interpreter to the widgets that display
 * them; all the work happens in the constructor, and afterwards the signals drive everything. Raw
 * text flows from the session to both consoles, while interpreted replies fill the info page and
 * counters and choose the visible page. The handlers capture the Widgets struct by value, so the
 * caller's struct may be temporary, but the widgets it points to must outlive the connections.
 */
#include "SessionViews.h"

#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "ui/console/ConsoleView.h"
#include "ui/console/SignalLamp.h"
#include "core/console/ConsoleText.h"
#include "core/replies/ReplyInterpreter.h"
#include "ui/storage/BatteryGrid.h"

#include <QLabel>
#include <QTabWidget>

SessionViews::SessionViews(const Widgets& ui, ComPort& port, ConsoleSession& session,
                           ReplyInterpreter& interpreter, QObject* parent)
    : QObject(parent)
{
    // Limits are set before any signal is connected, so even the first text is bounded: 20000
    // lines or 4 * 1024 * 1024 = 4194304 characters.
    ui.replyConsole->setLimits(ConsoleLines, ConsoleChars);
    ui.sessionConsole->setLimits(ConsoleLines, ConsoleChars);
    // Konsole 1 holds the text since the last send, Konsole 2 the whole dialogue.
    connect(&session, &ConsoleSession::sending, ui.replyConsole, &ConsoleView::clearText);
    connect(&session, &ConsoleSession::received, this, [ui](const QString& text) {
        ui.replyConsole->appendText(text);
        ui.sessionConsole->appendText(text);
    });
    // Lines are cleaned only once the reply is complete and only in the reply console; the session
    // console keeps the text as it was received.
    connect(&session, &ConsoleSession::replyReceived, this, [ui] { ui.replyConsole->editLines(cleanedLine); });

    connect(&interpreter, &ReplyInterpreter::unitReplyStarted, this,
            [ui] { ui.readingPages->setCurrentWidget(ui.unitsPage); });
    // The page comes forward when a unit reply starts, but rows are laid out only when it has been
    // stored.
    connect(&interpreter, &ReplyInterpreter::unitReplyStored, ui.batteryGrid,
            &BatteryGrid::layOutArrivedRows);
    connect(&interpreter, &ReplyInterpreter::infoReceived, this, [ui](const QStringList& lines) {
        ui.readingPages->setCurrentWidget(ui.infoPage);
        ui.infoView->setLines(lines);
    });
    connect(&interpreter, &ReplyInterpreter::statReceived, this, [ui](const StatValues& values) {
        // Each value is optional and must be tested before it is dereferenced.
        if (values.cycleTimes)
            ui.cycleCountLabel->setText(*values.cycleTimes);
        if (values.resetTimes)
            ui.resetCountLabel->setText(*values.resetTimes);
    });

    connect(&port, &ComPort::transmitting, ui.txLamp, &SignalLamp::setLit);
    connect(&port, &ComPort::receiving, ui.rxLamp, &SignalLamp::setLit);
    // Ring arrives as an event without an on/off state, so the lamp is flashed instead of being
    // set.
    connect(&port, &ComPort::ring, ui.ringLamp, [ui] { ui.ringLamp->flash(1000); });
    connect(&port, &ComPort::lineSignalsChanged, this, [ui](bool cts, bool dsr, bool dcd) {
        ui.ctsLamp->setLit(cts);
        ui.dsrLamp->setLit(dsr);
        ui.carrierLamp->setLit(dcd);
    });
}
