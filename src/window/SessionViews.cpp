/*
 * Connects the session, the monitor and the port to the widgets that show them; after construction
 * all work is done by the connected slots. Received text goes to both consoles as it comes,
 * interpreted readings go to the page for their kind, and port signals go to the lamps.
 */
#include "SessionViews.h"

#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "ui/console/ConsoleView.h"
#include "ui/console/SignalLamp.h"
#include "core/console/ConsoleText.h"
#include "core/monitor/StackMonitor.h"
#include "ui/storage/BatteryGrid.h"

#include <QLabel>
#include <QTabWidget>

SessionViews::SessionViews(const Widgets& ui, ComPort& port, ConsoleSession& session,
                           const StackMonitor& monitor, QObject* parent)
    : QObject(parent)
{
    ui.replyConsole->setLimits(ConsoleLines, ConsoleChars);
    ui.sessionConsole->setLimits(ConsoleLines, ConsoleChars);
    // Konsole 1 holds the text since the last send, Konsole 2 the whole dialogue.
    connect(&session, &ConsoleSession::sending, ui.replyConsole, &ConsoleView::clearText);
    // Captures a copy of the pointers, since the reference passed to the constructor need not
    // outlive it.
    connect(&session, &ConsoleSession::received, this, [ui](const QString& text) {
        ui.replyConsole->appendText(text);
        ui.sessionConsole->appendText(text);
    });
    // Cleans only Konsole 1, and only once the reply is complete; Konsole 2 keeps the text as
    // received.
    connect(&session, &ConsoleSession::replyReceived, this, [ui] { ui.replyConsole->editLines(cleanedLine); });

    connect(&monitor, &StackMonitor::updated, this, [ui](const StackUpdate& update) {
        if (update.content<ModuleTableReading>()) {
            ui.readingPages->setCurrentWidget(ui.unitsPage);
            ui.batteryGrid->layOutArrivedRows();
        } else if (const auto* info = update.content<DeviceInfo>()) {
            ui.readingPages->setCurrentWidget(ui.infoPage);
            ui.infoView->setLines(info->lines);
        } else if (const auto* values = update.content<StatValues>()) {
            // Either counter may be absent from a reading; its label then keeps the value shown
            // before.
            if (values->cycleTimes)
                ui.cycleCountLabel->setText(*values->cycleTimes);
            if (values->resetTimes)
                ui.resetCountLabel->setText(*values->resetTimes);
        }
    });

    connect(&port, &ComPort::transmitting, ui.txLamp, &SignalLamp::setLit);
    connect(&port, &ComPort::receiving, ui.rxLamp, &SignalLamp::setLit);
    connect(&port, &ComPort::ring, ui.ringLamp, [ui] { ui.ringLamp->flash(1000); });
    connect(&port, &ComPort::lineSignalsChanged, this, [ui](bool cts, bool dsr, bool dcd) {
        ui.ctsLamp->setLit(cts);
        ui.dsrLamp->setLit(dsr);
        ui.carrierLamp->setLit(dcd);
    });
}
