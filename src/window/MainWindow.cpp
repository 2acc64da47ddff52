/*
 * Builds the objects behind the window, joins them by signals and holds the handlers those signals
 * reach. Readings arrive through the monitor, whose outputs take them before the views do;
 * onUpdate() then adds what the window itself does after a module table. Button clicks run inside
 * guarded(), which turns an exception into an error report. Connecting goes from connectPort()
 * through the link's opening to afterConnect(), which starts the first poll. A change of the shown
 * stack, or a reset of the database store, ends in showStack(), which brings the history and the
 * other stack pages in line.
 */
#include "MainWindow.h"

#include "SessionViews.h"
#include "core/console/ComPort.h"
#include "core/console/CommandCatalogue.h"
#include "ground/AppError.h"
#include "core/program/CommandLine.h"
#include "ground/Environment.h"
#include "ui/cells/CellPage.h"
#include "ui/console/ConsoleView.h"
#include "ui/console/PortSetupDialog.h"
#include "ui/dialogs/UserDialogs.h"
#include "ui/pictures/ImageModule.h"
#include "ui/pictures/PictureIndex.h"
#include "ui/replies/CapacityChart.h"
#include "ui/replies/HistoryPage.h"
#include "ui/storage/BatteryGrid.h"
#include "ui/widgets/StatusLine.h"
#include "ui/widgets/ValueLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <utility>

MainWindow::MainWindow(Environment& environment, UserDialogs& dialogs, DatabaseModule& database,
                       QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_errorReport(dialogs), m_monitor(environment),
      m_link(m_monitor.addLink()), m_readerSession(database.session), m_archive(environment.programDir()),
      m_databaseStore(m_archive, database.session), m_stores(m_memoryStore, m_databaseStore),
      m_storeOutput(m_stores), m_linkNaming(m_link), m_outputs(environment),
      m_ownerNotifier(environment, QDir(environment.programDir()).filePath(QStringLiteral("qvl-notify-waiting.json")))
{
    m_readerSession.setWatchdog(&m_readerWatchdog);
    // The widgets must exist before the views below are made, as these take them from m_ui.
    m_ui.setup(this);
    // The stores first, then what judges and keeps the readings; the views
    // hear each update after them, in the order they are made.
    m_monitor.addOutput(m_storeOutput);
    m_monitor.addOutput(m_linkNaming);
    // Beside the settings, kept without Save: a restart must not count anew.
    m_outputs.alarms().setFullChargeFile(
        QDir(environment.programDir()).filePath(QStringLiteral("qvl-last-full-charge.txt")));
    m_outputs.attachTo(m_monitor);
    m_monitor.addOutput(m_ownerNotifier);
    m_historyFeed = std::make_unique<HistoryPageFeed>(m_ui.readingPages, m_stores, database.session,
                                                      m_monitor, environment);
    m_shownStackPages = std::make_unique<ShownStackPages>(m_outputs.cellSweep(), m_alarmLog, m_historyFeed->cells(),
                                                          m_databaseStore);
    new SessionViews(m_ui.sessionWidgets(), comPort(), session(), m_monitor, this);
    m_storeViews = std::make_unique<ReadingStoreViews>(
        m_ui.storeWidgets(), m_stores, m_memoryStore, m_databaseStore,
        DatabaseLogonFlow(environment, dialogs, database, this), dialogs, m_errorReport);
    m_export = std::make_unique<ReadingsExport>(m_ui.exportWidgets(), environment, dialogs, m_memoryStore);
    m_settings = std::make_unique<WindowSettings>(m_ui.settingsWidgets(), environment, dialogs, comPort(),
                                                  session(), this);
    // The order from here on is fixed by what each object is given: the cell views need the
    // history page, the health views the cell page, and the owner message views the alarm page.
    m_cellViews = std::make_unique<CellViews>(m_outputs.cellSweep(), m_ui.readingPages, m_historyFeed->page());
    // Given as a function, the threshold can be looked up when it is needed, not just as it stood
    // when the window was made.
    m_cellViews->page()->setSpreadThreshold([this] { return m_outputs.alarms().cellSpreadMv(); });
    m_healthViews = std::make_unique<HealthViews>(m_outputs.health(), poller(), m_ui.readingPages, m_cellViews->page());
    m_cellsExport = std::make_unique<CellsExport>(
        CellsExport::Widgets{m_ui.quoteEdit, m_ui.exportFileLabel, m_ui.exportPreview}, environment, dialogs,
        m_outputs.cellSweep());
    m_alarmViews = std::make_unique<AlarmViews>(m_outputs.alarms(), m_alarmLog, m_notifier, *m_settings,
                                                AlarmViews::Places{m_ui.readingPages, statusBar(), this});
    m_ownerMessageViews = std::make_unique<OwnerMessageViews>(
        m_ownerNotifier, *m_settings, environment, dialogs, m_errorReport, [this] { return m_link.stack(); },
        OwnerMessageViews::Places{m_alarmViews->page(), m_ui.statusLine, this});
    m_stackView =
        std::make_unique<StackChoiceView>(m_ui.stackCaption, m_ui.stackBox, m_stackChoice, m_stores);
    // Connected before the initial state is set up, so that a signal raised while the settings
    // load finds its handler.
    wireAlarms();
    wireCells();
    wire();
    // An exception leaving a constructor would leave no window at all, so it ends here.
    try {
        setUpInitialState();
    } catch (const std::exception& error) {
        // The remaining creation steps are skipped; the window keeps its design state.
        m_errorReport.report(error);
    }
}

MainWindow::~MainWindow()
{
    // The members are destroyed before QObject drops its connections. A port signal arriving in
    // between would reach a handler whose widgets and members are gone.
    comPort().disconnect(this);
    // The watchdog is a member of this window, so the session gives up its pointer before the
    // members are destroyed.
    m_readerSession.setWatchdog(nullptr);
}

void MainWindow::wireAlarms()
{
    // Filed under the device's source, this text is taken back by the next connection attempt or
    // by a module table without a problem.
    connect(&m_notifier, &DesktopNotifier::unavailable, this, [this](const QString& reason) {
        showDeviceProblem(QStringLiteral("Desktop notifications are not available: %1").arg(reason));
    });
}

void MainWindow::wireCells()
{
    connect(m_ui.cellIntervalBox, &QSpinBox::valueChanged, &poller(), &Poller::setCellInterval);
    connect(cellPage(), &CellPage::exportAsked, this, [this] { guarded([this] { exportCells(); }); });
}

void MainWindow::wire()
{
    connect(&session(), &ConsoleSession::notice, this, &MainWindow::showDeviceProblem);
    connect(&session(), &ConsoleSession::failed, this, [this](const QString& text) { m_errorReport.report(text); });
    connect(&m_monitor, &StackMonitor::problem, this, [this](const QString& text) {
        // Remembered until the next module table, so that onUpdate() leaves this problem on show
        // instead of clearing it at once.
        m_updateHadProblem = true;
        showDeviceProblem(text);
    });
    connect(&m_monitor, &StackMonitor::updated, this, &MainWindow::onUpdate);
    connect(&m_linkNaming, &LinkNaming::named, this, &MainWindow::connectedStackNamed);
    // Also once the table is read: the pages are filled from it only then.
    connect(&m_stackChoice, &StackChoice::changed, this, &MainWindow::followShownStack);
    connect(&m_databaseStore, &ReadingStore::wasReset, this, &MainWindow::followShownStack);
    connect(m_stackView.get(), &StackChoiceView::chosen, this,
            [this](const QString& stack) { guarded([this, stack] { chooseStack(stack); }); });
    connect(&poller(), &Poller::commandLineSet, this, &MainWindow::setCommandLine);
    connect(&poller(), &Poller::failed, this, [this](const QString& text) { m_errorReport.report(text); });
    connect(&poller(), &Poller::notice, this, &MainWindow::showDeviceProblem);
    connect(&comPort(), &ComPort::opened, this, &MainWindow::onPortOpened);
    connect(&m_link.opening(), &PortOpening::opened, this, &MainWindow::afterConnect);
    connect(&m_link.opening(), &PortOpening::failed, this, [this](const QString& reason) {
        m_ui.statusLine->clear(StatusLine::Source::Connection);
        m_errorReport.report(reason);
    });
    connect(&comPort(), &ComPort::deviceLost, this, &MainWindow::onDeviceLost);
    connect(m_ui.pollIntervalBox, &QSpinBox::valueChanged, &poller(), &Poller::setInterval);
    connect(m_ui.reconnectBox, &QCheckBox::toggled, &session().reconnect(), &PortReconnect::setEnabled);
    connect(&session().reconnect(), &PortReconnect::reconnected, this, &MainWindow::updateConnectionButtons);

    // The slot copies the member pointer, so it does not depend on this local helper once wire()
    // has returned.
    const auto click = [this](QToolButton* button, void (MainWindow::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    click(m_ui.portSettingsButton, &MainWindow::choosePort);
    click(m_ui.connectButton, &MainWindow::connectPort);
    click(m_ui.disconnectButton, &MainWindow::disconnectPort);
    click(m_ui.loadButton, &MainWindow::loadSettings);
    click(m_ui.saveButton, &MainWindow::saveSettings);
    click(m_ui.lineConfigButton, &MainWindow::configureLine);
    click(m_ui.closeButton, &MainWindow::closeProgram);
    connect(m_ui.exportButton, &QToolButton::clicked, this,
            [this] { guarded([this] { exportReadings(); }); });
    click(m_ui.sendButton, &MainWindow::sendCommand);
    click(m_ui.batteryDetailsButton, &MainWindow::askModuleTable);
    click(m_ui.infoButton, &MainWindow::askInfo);
    click(m_ui.statisticsButton, &MainWindow::askStatistics);

    // Qt raises activated only for the user's own choice, so filling or setting the box from code
    // leaves the command line alone.
    connect(m_ui.catalogueBox, &QComboBox::activated, this, &MainWindow::catalogueChosen);
    connect(m_ui.commandEdit, &QLineEdit::textChanged, this, &MainWindow::commandEdited);
    connect(m_ui.commandEdit, &QLineEdit::textChanged, &session(), &ConsoleSession::setCommandLine);
    // A click by the user raises toggled first and clicked after it. Setting the box from code
    // raises toggled alone: the store choice is then updated, but useDatabaseClicked() does not
    // run.
    connect(m_ui.useDatabaseBox, &QCheckBox::toggled, this,
            [this] { guarded([this] { updateStoreChoice(); }); });
    connect(m_ui.useDatabaseBox, &QCheckBox::clicked, this,
            [this](bool checked) { guarded([this, checked] { useDatabaseClicked(checked); }); });
    connect(m_ui.batteryGrid, &BatteryGrid::titleClicked, this,
            [this](int column) { guarded([this, column] { sortByColumn(column); }); });
    // Enter in any of these three fields sends the command line, as eventFilter() does not ask
    // which field the key came from.
    for (QLineEdit* field : {m_ui.commandEdit, m_ui.promptMark, m_ui.quoteEdit})
        field->installEventFilter(this);
}

void MainWindow::setUpInitialState()
{
    // Each entry's index is its number: entry 0 is "0" and entry 99 is "99".
    m_unitNumbers.clear();
    for (int i = 0; i < 100; ++i)
        m_unitNumbers.append(QString::number(i));
    setTerminator(QStringLiteral("$$"));
    loadSettings();
    updateConnectionButtons();
    m_ui.readingPages->setCurrentWidget(m_ui.unitsPage);
}

void MainWindow::setImageModule(const ImageModule* images)
{
    // A null module is passed on to the settings too; only the button pictures are left out
    // without one.
    m_settings->setImageModule(images);
    if (images)
        PictureIndex::showAll(this, images->buttonPictures);
}

// Qt does not support exceptions passing through its signal and slot calls, so a slot whose work
// may throw runs it through here. What does not derive from std::exception is not caught.
void MainWindow::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        m_errorReport.report(error);
    }
}

void MainWindow::updateConnectionButtons()
{
    const bool open = comPort().connected();
    m_ui.connectButton->setEnabled(!open);
    for (QToolButton* button : {m_ui.sendButton, m_ui.batteryDetailsButton, m_ui.infoButton,
                                m_ui.statisticsButton, m_ui.disconnectButton})
        button->setEnabled(open);
}

void MainWindow::setCommandLine(const QString& text)
{
    // Setting the same text again would still move the cursor to the end and drop the selection
    // and the undo history, which would disturb someone typing.
    if (m_ui.commandEdit->text() != text)
        m_ui.commandEdit->setText(text);
}

void MainWindow::sendCommand()
{
    session().send(m_ui.commandEdit->text());
}

void MainWindow::showDeviceProblem(const QString& text)
{
    // As a problem it outranks news from the other sources until the device's text is replaced or
    // cleared.
    m_ui.statusLine->say(StatusLine::Source::Device, text, StatusLine::Kind::Problem);
    // The line ends on both sides keep it apart from device output: "No reply" becomes a line "***
    // No reply ***".
    m_ui.sessionConsole->appendText(QStringLiteral("\n*** ") + text + QStringLiteral(" ***\n"));
    emit deviceProblem(text);
}

// An open port is not yet a finished connection. Disconnect is offered already, since
// disconnectPort() also cancels an opening under way; the command buttons are left for
// afterConnect() or a reconnection to switch on.
void MainWindow::onPortOpened()
{
    m_ui.connectButton->setEnabled(false);
    m_ui.disconnectButton->setEnabled(true);
}

void MainWindow::onDeviceLost(const QString& reason)
{
    // With "Reconnect" on, the session opens the port again and says so itself.
    updateConnectionButtons();
    if (!session().reconnect().enabled())
        showDeviceProblem(QStringLiteral("Connection lost: %1. The port was closed").arg(reason));
}

void MainWindow::updateStack()
{
    // The naming works from both the settings and the port, so this is called after either may
    // have changed: on loading, after the port dialog and before an opening.
    m_linkNaming.setSettings(m_settings->stack(), comPort().settings().port);
}

void MainWindow::connectedStackNamed(const QString& stack)
{
    // This runs on a signal from the link, outside guarded(), so it catches for itself; the error
    // goes to the status line instead of the error report.
    try {
        m_stackChoice.setConnected(stack);
    } catch (const AppError& error) {
        m_ui.statusLine->say(StatusLine::Source::Database, error.text(), StatusLine::Kind::Problem);
    }
}

void MainWindow::updateStoreChoice()
{
    m_storeViews->updateStoreChoice();
    m_stackView->refresh();
}

void MainWindow::chooseStack(const QString& stack)
{
    m_stackChoice.choose(stack);
    // The chart shows the chosen stack's readings now, not at the next one stored.
    m_storeViews->updateGraphData();
}

void MainWindow::followShownStack()
{
    // Called by signals, so the database's error is caught here, as in connectedStackNamed().
    try {
        showStack();
    } catch (const AppError& error) {
        m_ui.statusLine->say(StatusLine::Source::Database, error.text(), StatusLine::Kind::Problem);
    }
}

void MainWindow::showStack()
{
    m_stackView->refresh();
    const QString& shown = m_stackChoice.shown();
    m_historyFeed->setStack(shown);
    // The connected stack goes along with the shown one, since the user may have chosen to look at
    // another.
    m_shownStackPages->show(shown, m_link.stack());
}

void MainWindow::connectPort()
{
    // What the device did before this connection is no longer news.
    m_ui.statusLine->clear(StatusLine::Source::Device);
    if (comPort().connected())
        comPort().close();
    // Done before the opening, so that the naming already knows the port this connection uses.
    updateStack();
    m_link.opening().open();
    // The opening may have ended within open(). Its handlers have then already written or cleared
    // the connection's text, and "Connecting" would wrongly replace it.
    if (m_link.opening().waiting())
        m_ui.statusLine->say(StatusLine::Source::Connection,
                             QStringLiteral("Connecting to %1").arg(comPort().settings().port));
}

void MainWindow::afterConnect()
{
    updateConnectionButtons();
    // Said by the same source as "Connecting to", so it takes that text's place.
    m_ui.statusLine->say(StatusLine::Source::Connection,
                         QStringLiteral("Connected to %1").arg(comPort().settings().port));
    poller().startFirstPoll();
}

void MainWindow::disconnectPort()
{
    // Both the opening and the reconnection are cancelled before the port is closed, so that
    // neither opens it again afterwards.
    m_link.opening().cancel();
    session().reconnect().cancel();
    comPort().close();
    updateConnectionButtons();
    m_ui.statusLine->say(StatusLine::Source::Connection, QStringLiteral("Disconnected"));
}

void MainWindow::askModuleTable()
{
    comPort().open();
    // sendCommand() sends what the edit holds, so the command has to be put there first. The
    // change of text also updates the hint and the session's command line.
    setCommandLine(poller().moduleTable());
    sendCommand();
}

void MainWindow::askInfo()
{
    setCommandLine(ConsoleCommands::Info);
    sendCommand();
}

void MainWindow::askStatistics()
{
    comPort().open();
    setCommandLine(ConsoleCommands::Stat);
    sendCommand();
}

void MainWindow::choosePort()
{
    PortSetupDialog dialog(comPort().settings(), this);
    // The dialog works on the settings it was given; unless it is accepted, the port keeps its
    // own.
    if (m_dialogs.exec(dialog) == QDialog::Accepted) {
        comPort().setSettings(dialog.settings());
        updateStack();
    }
}

bool MainWindow::startupLogon()
{
    try {
        return m_storeViews->startupLogon();
    } catch (const DatabaseError& error) {
        // The error is thrown on with a way out added. arg() applies to the added sentence alone,
        // so a "%1" within the database's own text stays as it is.
        throw DatabaseError(error.text() +
                            QStringLiteral("\n\nTo work without the database this time, start the viewer with --%1; "
                                           "the settings stay as they are.")
                                .arg(CommandLine::MemoryStoreOption));
    }
}

void MainWindow::closeProgram()
{
    comPort().close();
    close();
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window can also be closed by its frame, without closeProgram(), so the port is closed
    // here as well.
    comPort().close();
    QMainWindow::closeEvent(event);
}

void MainWindow::catalogueChosen(int index)
{
    // The row in the box is used as the index into the catalogue, so both must keep the same
    // order.
    const auto& entries = CommandCatalogue::entries();
    if (index < 0 || index >= entries.size())
        return;
    setCommandLine(entries[index].command);
    // Set after the command: the change of text has just made commandEdited() write its own hint,
    // which the entry's description replaces.
    m_ui.hintLabel->setText(entries[index].description);
    m_ui.commandEdit->setFocus();
}

void MainWindow::commandEdited(const QString& text)
{
    m_ui.hintLabel->setText(CommandCatalogue::hintFor(text));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return is the main key, Enter the one on the keypad. Holding either down yields releases
        // marked as repeats; skipping those sends the command once, when the key is let go.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat())
            guarded([this] { sendCommand(); });
    }
    // The key is not swallowed, so the field still handles it.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::onUpdate(const StackUpdate& update)
{
    if (!update.content<ModuleTableReading>())
        return;
    // A module table read and stored whole takes back the device's last problem.
    if (!std::exchange(m_updateHadProblem, false))
        m_ui.statusLine->clear(StatusLine::Source::Device);
    // Comes after the clearing, so a problem found here stays visible. It does not raise the flag:
    // the next table may clear it, and it is said again if the value is still unreadable.
    afterUnitReply();
}

void MainWindow::afterUnitReply()
{
    if (!m_ui.capacityChart->unreadableUnits().isEmpty()) {
        showDeviceProblem(
            QStringLiteral("Charge value is not a percentage for unit %1; its bar is left empty")
                .arg(m_ui.capacityChart->unreadableUnits().join(QStringLiteral(", "))));
    }
    // With the database in use nothing is exported automatically, even if the box for it is
    // ticked.
    if (m_ui.autoExportBox->isChecked() && !m_ui.useDatabaseBox->isChecked())
        exportReadings(true);
}

void MainWindow::loadSettings()
{
    // Loading comes first, as updateStack() passes on the stack from these settings. The
    // constructor and the Load button both come this way, and both catch what is thrown.
    m_settings->load();
    updateStack();
    updateStoreChoice();
}
