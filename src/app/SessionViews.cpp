/*
 * Carries events from the port, the session and the reply interpreter to the widgets that show
 * them. The constructor makes all connections and nothing else needs calling afterwards. Data
 * flows one way, from the signals to the views. The lambdas hold their own copy of the pointer
 * struct, so the caller's struct need not outlive the constructor, but the widgets must exist
 * while signals arrive.
 */
#include "SessionViews.h"

#include "../console/ComPort.h"
#include "../console/ConsoleSession.h"
#include "../console/ConsoleView.h"
#include "../console/SignalLamp.h"
#include "../replies/ConsoleText.h"
#include "../replies/ReplyInterpreter.h"
#include "../storage/BatteryGrid.h"
#include "MainWindowUi.h"

#include <QLabel>
#include <QTabWidget>

SessionViews::SessionViews(const MainWindowUi& ui, ComPort& port, ConsoleSession& session,
                           ReplyInterpreter& interpreter, QObject* parent)
    : QObject(parent)
{
    ui.ConsoleEdit->setLimits(ConsoleLines, ConsoleChars);
    ui.Console2Edit->setLimits(ConsoleLines, ConsoleChars);
    // Konsole 1 holds the text since the last send, Konsole 2 the whole dialogue.
    connect(&session, &ConsoleSession::sending, ui.ConsoleEdit, &ConsoleView::clearText);
    connect(&session, &ConsoleSession::received, this, [ui](const QString& text) {
        ui.ConsoleEdit->appendText(text);
        ui.Console2Edit->appendText(text);
    });
    // Runs once a reply is complete and touches Konsole 1 only; the text in Konsole 2 is not
    // passed through cleanedLine.
    connect(&session, &ConsoleSession::replyReceived, this, [ui] { ui.ConsoleEdit->editLines(cleanedLine); });

    connect(&interpreter, &ReplyInterpreter::unitReplyStarted, this,
            [ui] { ui.RzPageControl1->setCurrentWidget(ui.UnitStatPage); });
    connect(&interpreter, &ReplyInterpreter::unitReplyStored, ui.BatteryGrid,
            &BatteryGrid::layOutArrivedRows);
    connect(&interpreter, &ReplyInterpreter::infoReceived, this, [ui](const QStringList& lines) {
        ui.RzPageControl1->setCurrentWidget(ui.BatInfoPage);
        ui.BatInfoSummaryEdit->setLines(lines);
    });
    connect(&interpreter, &ReplyInterpreter::statReceived, this, [ui](const StatValues& values) {
        // Both values are optional: one that a reply lacks leaves its label showing the previous
        // number.
        if (values.cycleTimes)
            ui.CycleTimesLabel->setText(*values.cycleTimes);
        if (values.resetTimes)
            ui.ResetTimeLabel->setText(*values.resetTimes);
    });

    connect(&port, &ComPort::transmitting, ui.TxLed, &SignalLamp::setLit);
    connect(&port, &ComPort::receiving, ui.RxLed, &SignalLamp::setLit);
    connect(&port, &ComPort::ring, ui.RingLed, [ui] { ui.RingLed->flash(1000); });
    connect(&port, &ComPort::lineSignalsChanged, this, [ui](bool cts, bool dsr, bool dcd) {
        ui.CtsLed->setLit(cts);
        ui.DsrLed->setLit(dsr);
        // DCD and RLSD are two names for the same carrier signal.
        ui.RlsdLed->setLit(dcd);
    });
}
