/*
 * Builds the program's main window, connects the serial session, interpreter, poller, alarms and
 * stores to each other, and turns button clicks into actions on them. A command travels from the
 * edit field through sendCommand to the session; the interpreter's signals then feed alarms, cell
 * views, database and poller. Construction makes the parts first, wires them second and loads the
 * settings last, so that loaded values travel through the finished connections. Actions started by
 * the operator run inside guarded, which turns exceptions into error reports.
 */
#include "MainWindow.h"

#include "SessionViews.h"
#include "core/cells/CellModuleList.h"
#include "core/console/ComPort.h"
#include "core/console/CommandCatalogue.h"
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
#include "ui/widgets/ValueLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

MainWindow::MainWindow(Environment& environment, UserDialogs& dialogs, DatabaseModule& database,
                       QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_errorReport(dialogs), m_comPort(new ComPort(this)),
      m_portOpening(*m_comPort), m_session(*m_comPort), m_databaseStore(database.session),
      m_stores(m_memoryStore, m_databaseStore),
      m_interpreter(m_session, m_stores, m_memoryStore, environment), m_poller(m_session)
{
    m_ui.setup(this);
    // The order of making is the order the views hear each reply in.
    m_historyFeed = std::make_unique<HistoryPageFeed>(m_ui.readingPages, m_stores, database.session,
                                                      m_interpreter, environment);
    new SessionViews(m_ui.sessionWidgets(), *m_comPort, m_session, m_interpreter, this);
    m_storeViews = std::make_unique<ReadingStoreViews>(
        m_ui.storeWidgets(), m_stores, m_memoryStore, m_databaseStore,
        DatabaseLogonFlow(environment, dialogs, database, this), dialogs, m_errorReport);
    m_export = std::make_unique<ReadingsExport>(m_ui.exportWidgets(), environment, dialogs, m_memoryStore);
    m_settings = std::make_unique<WindowSettings>(m_ui.settingsWidgets(), environment, dialogs, *m_comPort,
                                                  m_session, this);
    // The order of these parts matters: the cell views take the page of the history feed, and the
    // alarm views below take the settings, so both must exist by then.
    m_cellViews = std::make_unique<CellViews>(m_cellSweep, m_ui.readingPages, m_historyFeed->page());
    m_cellsExport = std::make_unique<CellsExport>(
        CellsExport::Widgets{m_ui.quoteEdit, m_ui.exportFileLabel, m_ui.exportPreview}, environment, dialogs,
        m_cellSweep);
    m_alarmViews = std::make_unique<AlarmViews>(m_alarms, m_alarmLog, m_notifier, *m_settings,
                                                AlarmViews::Places{m_ui.readingPages, statusBar(), this});
    wireAlarms(environment);
    wireCells();
    wire();
    try {
        // Runs after the wiring, so that an interval or check box changed by the load reaches the
        // poller and the reconnect logic through their signals.
        setUpInitialState();
    } catch (const std::exception& error) {
        // The remaining creation steps are skipped; the window keeps its design state.
        m_errorReport.report(error);
    }
}

MainWindow::~MainWindow()
{
    // The port is a child object and is destroyed after the window's own members. A signal it sent
    // while going down would otherwise reach handlers that use members already gone.
    m_comPort->disconnect(this);
}

void MainWindow::wireAlarms(const Environment& environment)
{
    // The handlers below outlive this call, so they copy a pointer to the environment, which must
    // itself outlive the window.
    const Environment* clock = &environment;
    connect(&m_interpreter, &ReplyInterpreter::moduleTableRead, this,
            [this, clock](const QList<UnitReading>& rows) {
                // The table is handed over before the poll is ended, so the tracker has this
                // poll's rows when it is told that the poll succeeded. Both calls are given the
                // time from the same clock.
                m_alarms.moduleTable(rows, clock->now());
                m_alarms.pollEnded(true, clock->now());
            });
    // A poll without an answer is also ended, with false, so the tracker hears of the silence.
    connect(&m_session, &ConsoleSession::noReply, this,
            [this, clock] { m_alarms.pollEnded(false, clock->now()); });
    connect(m_comPort, &ComPort::deviceLost, this,
            [this, clock](const QString& reason) { m_alarms.portLost(reason, clock->now()); });
    connect(m_comPort, &ComPort::afterOpen, this, [this, clock] { m_alarms.portOpened(clock->now()); });
    // Kept in the database while it is the active store; the store does nothing while closed.
    connect(&m_alarms, &AlarmTracker::raised, &m_databaseStore, &DatabaseReadingStore::alarmRaised);
    connect(&m_alarms, &AlarmTracker::cleared, &m_databaseStore, &DatabaseReadingStore::alarmCleared);
    connect(&m_notifier, &DesktopNotifier::unavailable, this, [this](const QString& reason) {
        showDeviceProblem(QStringLiteral("Desktop notifications are not available: %1").arg(reason));
    });
}

void MainWindow::wireCells()
{
    // Qt calls the slots of a signal in the order of connecting: the sweep takes a cell table
    // first, the alarms next, and the database, connected later in wire(), after them.
    connect(&m_interpreter, &ReplyInterpreter::cellTableRead, &m_cellSweep, &LastCellSweep::take);
    connect(&m_interpreter, &ReplyInterpreter::cellTableRead, &m_alarms, &AlarmTracker::cellTable);
    // Each module table renews the list of modules whose cells the poller asks for.
    connect(&m_interpreter, &ReplyInterpreter::moduleTableRead, this, [this](const QList<UnitReading>& rows) {
        m_poller.setCellModules(CellModuleList::present(rows));
    });
    connect(m_ui.cellIntervalBox, &QSpinBox::valueChanged, &m_poller, &Poller::setCellInterval);
    connect(cellPage(), &CellPage::exportAsked, this, [this] { guarded([this] { exportCells(); }); });
}

void MainWindow::wire()
{
    connect(&m_session, &ConsoleSession::notice, this, &MainWindow::showDeviceProblem);
    connect(&m_session, &ConsoleSession::failed, this,
            [this](const QString& text) { m_errorReport.report(text); });
    connect(&m_interpreter, &ReplyInterpreter::problem, this, &MainWindow::showDeviceProblem);
    connect(&m_interpreter, &ReplyInterpreter::unitReplyStored, this, &MainWindow::afterUnitReply);
    connect(&m_interpreter, &ReplyInterpreter::cellTableRead, &m_databaseStore,
            &DatabaseReadingStore::appendCells);
    // What the interpreter learns steers the poll.
    connect(&m_interpreter, &ReplyInterpreter::commandAnswered, &m_poller, &Poller::markAnswered);
    connect(&m_interpreter, &ReplyInterpreter::commandUnknown, &m_poller, &Poller::markUnknown);
    connect(&m_poller, &Poller::commandLineSet, this, &MainWindow::setCommandLine);
    connect(&m_poller, &Poller::failed, this, [this](const QString& text) { m_errorReport.report(text); });
    connect(m_comPort, &ComPort::afterOpen, this, &MainWindow::onPortOpened);
    connect(&m_portOpening, &PortOpening::opened, this, &MainWindow::afterConnect);
    // Clears the "Connecting to" text before the report, so the status line does not go on
    // claiming an attempt that has ended.
    connect(&m_portOpening, &PortOpening::failed, this, [this](const QString& reason) {
        m_ui.statusLabel->setText(QString());
        m_errorReport.report(reason);
    });
    connect(m_comPort, &ComPort::deviceLost, this, &MainWindow::onDeviceLost);
    connect(m_ui.pollIntervalBox, &QSpinBox::valueChanged, &m_poller, &Poller::setInterval);
    connect(m_ui.reconnectBox, &QCheckBox::toggled, &m_session.reconnect(), &PortReconnect::setEnabled);
    connect(&m_session.reconnect(), &PortReconnect::reconnected, this, &MainWindow::updateConnectionButtons);

    // Makes each handler run inside guarded, because an exception must not pass through Qt's
    // signal delivery.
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
    // Written out because exportReadings takes an argument and so does not fit the handler type of
    // click.
    connect(m_ui.exportButton, &QToolButton::clicked, this,
            [this] { guarded([this] { exportReadings(); }); });
    click(m_ui.sendButton, &MainWindow::sendCommand);
    click(m_ui.batteryDetailsButton, &MainWindow::askModuleTable);
    click(m_ui.infoButton, &MainWindow::askInfo);
    click(m_ui.statisticsButton, &MainWindow::askStatistics);

    connect(m_ui.catalogueBox, &QComboBox::activated, this, &MainWindow::catalogueChosen);
    connect(m_ui.commandEdit, &QLineEdit::textChanged, this, &MainWindow::commandEdited);
    // The session is told of every change of the line, whether typed, chosen from the catalogue or
    // set by the poller.
    connect(m_ui.commandEdit, &QLineEdit::textChanged, &m_session, &ConsoleSession::setCommandLine);
    // toggled also comes when the program changes the box, as a settings load may do, while
    // clicked comes from the operator alone. The logon hangs on clicked, so loading settings does
    // not open it from here. At a click Qt sends toggled first, so the store choice is updated
    // before the logon is asked for.
    connect(m_ui.useDatabaseBox, &QCheckBox::toggled, this,
            [this] { guarded([this] { updateStoreChoice(); }); });
    connect(m_ui.useDatabaseBox, &QCheckBox::clicked, this,
            [this](bool checked) { guarded([this, checked] { useDatabaseClicked(checked); }); });
    connect(m_ui.batteryGrid, &BatteryGrid::titleClicked, this,
            [this](int column) { guarded([this, column] { sortByColumn(column); }); });
    // Enter in any of these three fields sends the command line; see eventFilter.
    for (QLineEdit* field : {m_ui.commandEdit, m_ui.promptMark, m_ui.quoteEdit})
        field->installEventFilter(this);
}

void MainWindow::setUpInitialState()
{
    m_unitNumbers.clear();
    // Gives the texts "0" to "99".
    for (int i = 0; i < 100; ++i)
        m_unitNumbers.append(QString::number(i));
    setCommandEndChars(QStringLiteral("$$"));
    loadSettings();
    updateConnectionButtons();
    m_ui.readingPages->setCurrentWidget(m_ui.unitsPage);
}

void MainWindow::setImageModule(const ImageModule* images)
{
    // A null module is passed on to the settings too; only the button pictures are skipped for it.
    m_settings->setImageModule(images);
    if (images)
        PictureIndex::showAll(this, images->buttonPictures);
}

// Reports anything derived from std::exception and returns normally, so the steps the action had
// not reached are dropped and what it had already done stays. Other thrown types pass through.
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
    const bool open = m_comPort->connected();
    m_ui.connectButton->setEnabled(!open);
    for (QToolButton* button : {m_ui.sendButton, m_ui.batteryDetailsButton, m_ui.infoButton,
                                m_ui.statisticsButton, m_ui.disconnectButton})
        button->setEnabled(open);
}

void MainWindow::setCommandLine(const QString& text)
{
    // Setting the same text again would still move the cursor to the end and drop the selection
    // and undo history, disturbing an operator who is typing.
    if (m_ui.commandEdit->text() != text)
        m_ui.commandEdit->setText(text);
}

void MainWindow::sendCommand()
{
    m_session.send(m_ui.commandEdit->text());
}

void MainWindow::showDeviceProblem(const QString& text)
{
    m_ui.statusLabel->setTextWithToolTip(text);
    m_ui.sessionConsole->appendText(QStringLiteral("\n*** ") + text + QStringLiteral(" ***\n"));
    emit deviceProblem(text);
}

void MainWindow::onPortOpened()
{
    // Switches just this pair; the buttons that send commands wait for updateConnectionButtons.
    m_ui.connectButton->setEnabled(false);
    m_ui.disconnectButton->setEnabled(true);
}

void MainWindow::onDeviceLost(const QString& reason)
{
    // With "Reconnect" on, the session opens the port again and says so itself.
    updateConnectionButtons();
    if (!m_session.reconnect().enabled())
        showDeviceProblem(QStringLiteral("Connection lost: %1. The port was closed").arg(reason));
}

void MainWindow::connectPort()
{
    if (m_comPort->connected())
        m_comPort->close();
    m_portOpening.open();
    // The opening may already be settled when open() returns. Writing the text without this check
    // could then cover the "Connected to" of afterConnect.
    if (m_portOpening.waiting())
        m_ui.statusLabel->setText(QStringLiteral("Connecting to %1").arg(m_comPort->settings().port));
}

void MainWindow::afterConnect()
{
    updateConnectionButtons();
    m_ui.statusLabel->setText(QStringLiteral("Connected to %1").arg(m_comPort->settings().port));
    // The first poll starts once the buttons and the status line show the connection, so anything
    // it reports is not overwritten by them.
    m_poller.startFirstPoll();
}

void MainWindow::disconnectPort()
{
    // A waiting opening and a running reconnect are both called off before the port is closed;
    // either could otherwise open it again after the operator has disconnected.
    m_portOpening.cancel();
    m_session.reconnect().cancel();
    m_comPort->close();
    updateConnectionButtons();
    m_ui.statusLabel->setText(QStringLiteral("Disconnected"));
}

void MainWindow::askModuleTable()
{
    m_comPort->open();
    // The command goes through the edit field because sendCommand reads it from there; the
    // operator also sees what is sent.
    setCommandLine(m_poller.moduleTable());
    sendCommand();
}

void MainWindow::askInfo()
{
    setCommandLine(QStringLiteral("info"));
    sendCommand();
}

void MainWindow::askStatistics()
{
    m_comPort->open();
    setCommandLine(QStringLiteral("stat"));
    sendCommand();
}

void MainWindow::choosePort()
{
    PortSetupDialog dialog(m_comPort->settings(), this);
    // Cancel leaves the port's settings untouched.
    if (m_dialogs.exec(dialog) == QDialog::Accepted)
        m_comPort->setSettings(dialog.settings());
}

void MainWindow::closeProgram()
{
    // close() leads to closeEvent, which closes the port once more, so ComPort::close must bear a
    // port that is already closed. quit() then ends the program even if another window is still
    // open.
    m_comPort->close();
    close();
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    m_comPort->close();
    QMainWindow::closeEvent(event);
}

void MainWindow::catalogueChosen(int index)
{
    // The row of the catalogue box is used as the index into entries(), so the box must list them
    // in the same order. An index outside the list is ignored.
    const auto& entries = CommandCatalogue::entries();
    if (index < 0 || index >= entries.size())
        return;
    // Must come before the hint: a changed line runs commandEdited, which writes its own hint, and
    // the chosen entry's description has to stand last.
    setCommandLine(entries[index].command);
    m_ui.hintLabel->setText(entries[index].description);
    m_ui.commandEdit->setFocus();
}

void MainWindow::commandEdited(const QString& text)
{
    m_ui.hintLabel->setText(CommandCatalogue::hintFor(text));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Sends on the release of the key and skips the releases that auto-repeat makes, so holding
    // Enter down sends one command. The event still goes on to the field.
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat())
            guarded([this] { sendCommand(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::afterUnitReply()
{
    // Units 3 and 7 would be named as "3, 7" in one message; it returns after each stored reply
    // while the chart still lists them.
    if (!m_ui.capacityChart->unreadableUnits().isEmpty()) {
        showDeviceProblem(
            QStringLiteral("Charge value is not a percentage for unit %1; its bar is left empty")
                .arg(m_ui.capacityChart->unreadableUnits().join(QStringLiteral(", "))));
    }
    // Automatic export keeps to the memory store, just as updateStoreChoice disables the export
    // button while the database is chosen.
    if (m_ui.autoExportBox->isChecked() && !m_ui.useDatabaseBox->isChecked())
        exportReadings(true);
}

void MainWindow::loadSettings()
{
    // A loaded value equal to the present state of the database box emits no toggled signal, so
    // the panels and the store are updated explicitly afterwards.
    m_settings->load();
    updateStoreChoice();
}
