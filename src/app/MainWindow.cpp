/*
 * Joins the serial console, the reply interpreter and the reading stores to the widgets of one
 * window. A command from a button, the list or the keyboard goes into CommandEdit first, and
 * sendCommand passes that field's text to the session. Results and problems come back as signals,
 * which end in afterUnitReply and showDeviceProblem. Button handlers run inside guarded, so their
 * exceptions become reports. The constructor builds the widgets, then the helpers that use them,
 * then the connections, and loads the settings last.
 */
#include "MainWindow.h"

#include "../console/ComPort.h"
#include "../console/CommandCatalogue.h"
#include "../console/ConsoleView.h"
#include "../console/PortSetupDialog.h"
#include "../replies/CapacityChart.h"
#include "../replies/HistoryPage.h"
#include "../resources/ImageModule.h"
#include "../storage/BatteryGrid.h"
#include "SessionViews.h"
#include "UserDialogs.h"
#include "WindowPictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

MainWindow::MainWindow(Environment& environment, UserDialogs& dialogs, DM_GlobalSession& database,
                       QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_errorReport(dialogs), m_comPort(new ComPort(this)),
      m_session(*m_comPort), OraBatTable(database.tSession), m_stores(FDMemTable1, OraBatTable),
      m_interpreter(m_session, m_stores, FDMemTable1, environment)
{
    m_ui.setup(this);
    // The order of making is the order the views hear each reply in.
    m_historyFeed = std::make_unique<HistoryPageFeed>(m_ui.RzPageControl1, m_stores, database.tSession,
                                                      m_interpreter, environment);
    new SessionViews(m_ui, *m_comPort, m_session, m_interpreter, this);
    m_storeViews = std::make_unique<ReadingStoreViews>(
        m_ui, m_stores, FDMemTable1, OraBatTable, DatabaseLogonFlow(environment, dialogs, database, this),
        dialogs, m_errorReport);
    m_export = std::make_unique<ReadingsExport>(m_ui, environment, dialogs, FDMemTable1);
    m_settings = std::make_unique<WindowSettings>(m_ui, environment, dialogs, *m_comPort, m_session, this);
    // Connected before FormCreate, so that a widget changed while the settings load already
    // reaches its handler.
    wire();
    try {
        FormCreate();
    } catch (const std::exception& error) {
        // The remaining creation steps are skipped; the window keeps its design state.
        m_errorReport.report(error);
    }
}

MainWindow::~MainWindow()
{
    // The port is a child of the window, so the base class deletes it after the members declared
    // here are gone. A signal sent while it goes down would otherwise run a handler on destroyed
    // members.
    m_comPort->disconnect(this);
}

void MainWindow::wire()
{
    connect(&m_session, &ConsoleSession::commandLineSet, this, &MainWindow::setCommandLine);
    connect(&m_session, &ConsoleSession::notice, this, &MainWindow::showDeviceProblem);
    connect(&m_session, &ConsoleSession::failed, this,
            [this](const QString& text) { m_errorReport.report(text); });
    connect(&m_interpreter, &ReplyInterpreter::problem, this, &MainWindow::showDeviceProblem);
    connect(&m_interpreter, &ReplyInterpreter::unitReplyStored, this, &MainWindow::afterUnitReply);
    connect(m_comPort, &ComPort::afterOpen, this, &MainWindow::ComPortAfterOpen);
    connect(m_comPort, &ComPort::deviceLost, this, &MainWindow::onDeviceLost);
    connect(m_ui.PollIntervalSpin, &QSpinBox::valueChanged, &m_session.periodicPoll(),
            &PeriodicPoll::setInterval);
    connect(m_ui.ReconnectCheck, &QCheckBox::toggled, &m_session.reconnect(), &PortReconnect::setEnabled);
    connect(&m_session.reconnect(), &PortReconnect::reconnected, this, &MainWindow::ConnectStatusUpdateUI);

    // Wraps a handler twice: the outer lambda is the slot, the inner one is the action guarded
    // runs, so a handler added through click needs no try block of its own.
    const auto click = [this](QToolButton* button, void (MainWindow::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    click(m_ui.SettingsBtn, &MainWindow::SettingsBtnClick);
    click(m_ui.ConnectBtn, &MainWindow::ConnectBtnClick);
    click(m_ui.DisconnectBtn, &MainWindow::DisconnectBtnClick);
    click(m_ui.LoadSettingsBtn, &MainWindow::LoadSettingsBtnClick);
    click(m_ui.SaveBtn, &MainWindow::SaveBtnClick);
    click(m_ui.ConfigBtn, &MainWindow::ConfigBtnClick);
    click(m_ui.CloseBtn, &MainWindow::CloseBtnClick);
    // ExportBtnClick also takes a flag (afterUnitReply passes true), so it is called from a lambda
    // instead of through click.
    connect(m_ui.ExportBtn, &QToolButton::clicked, this, [this] { guarded([this] { ExportBtnClick(); }); });
    click(m_ui.SendCmdBtn, &MainWindow::SendCmdBtnClick);
    click(m_ui.BatteryDataBtn, &MainWindow::BatteryDataBtnClick);
    click(m_ui.InfoBtn, &MainWindow::InfoBtnClick);
    click(m_ui.StatsBtn, &MainWindow::StatsBtnClick);

    // activated reports choices by the user only, also of the entry already shown, so the same
    // command can be picked twice in a row.
    connect(m_ui.selCommandCB, &QComboBox::activated, this, &MainWindow::selCommandCBChange);
    connect(m_ui.CommandEdit, &QLineEdit::textChanged, this, &MainWindow::CommandEditChange);
    connect(m_ui.CommandEdit, &QLineEdit::textChanged, &m_session, &ConsoleSession::setCommandLine);
    // toggled also fires when code changes the box, clicked only for the user. On a user's click
    // toggled comes first, so UpdateOracleConfig has run before UseOracleCheckClick.
    connect(m_ui.UseOracleCheck, &QCheckBox::toggled, this,
            [this] { guarded([this] { UpdateOracleConfig(); }); });
    connect(m_ui.UseOracleCheck, &QCheckBox::clicked, this,
            [this](bool checked) { guarded([this, checked] { UseOracleCheckClick(checked); }); });
    connect(m_ui.BatteryGrid, &BatteryGrid::titleClicked, this,
            [this](int column) { guarded([this, column] { BatteryGridTitleClick(column); }); });
    // Return in any of these three fields sends the text of CommandEdit, not that of the field it
    // was pressed in.
    for (QLineEdit* field : {m_ui.CommandEdit, m_ui.RzEdit1, m_ui.FieldDelimEdit})
        field->installEventFilter(this);
}

void MainWindow::FormCreate()
{
    // Holds "0" to "99" without leading zeros, so the position in the list equals the number.
    UnitNumberList.clear();
    for (int i = 0; i < 100; ++i)
        UnitNumberList.append(QString::number(i));
    setCommandEndChars(QStringLiteral("$$"));
    LoadSettingsBtnClick();
    ConnectStatusUpdateUI();
    m_ui.RzPageControl1->setCurrentWidget(m_ui.UnitStatPage);
}

void MainWindow::setImageModule(const QN5_STD_CMP_DMF* images)
{
    // A null module is still passed on to the settings; only the pictures on the widgets are then
    // left as they are.
    m_settings->setImageModule(images);
    if (!images)
        return;
    WindowPictures::apply(m_ui, historyPage(), images->ImageList_24);
}

void MainWindow::guarded(const std::function<void()>& action)
{
    // Qt does not support exceptions that leave a slot, so they have to end here. Only types
    // derived from std::exception are caught.
    try {
        action();
    } catch (const std::exception& error) {
        m_errorReport.report(error);
    }
}

void MainWindow::ConnectStatusUpdateUI()
{
    // Asks the port instead of keeping a flag, so it has to be called after the port has opened or
    // closed, not before.
    const bool open = m_comPort->connected();
    m_ui.ConnectBtn->setEnabled(!open);
    for (QToolButton* button :
         {m_ui.SendCmdBtn, m_ui.BatteryDataBtn, m_ui.InfoBtn, m_ui.StatsBtn, m_ui.DisconnectBtn})
        button->setEnabled(open);
}

void MainWindow::setCommandLine(const QString& text)
{
    // Setting an equal text again would move the cursor to the end and clear the undo history
    // while the user types, since each edit also goes to the session, whose commandLineSet leads
    // back here.
    if (m_ui.CommandEdit->text() != text)
        m_ui.CommandEdit->setText(text);
}

void MainWindow::sendCommand()
{
    m_session.send(m_ui.CommandEdit->text());
}

void MainWindow::showDeviceProblem(const QString& text)
{
    m_ui.StatusMessage->setText(text);
    m_ui.StatusMessage->setToolTip(text);
    // The status label holds only the latest message; the console keeps this one in its place
    // among the other output.
    m_ui.Console2Edit->appendText(QStringLiteral("\n*** ") + text + QStringLiteral(" ***\n"));
    emit deviceProblem(text);
}

void MainWindow::ComPortAfterOpen()
{
    m_ui.ConnectBtn->setEnabled(false);
    m_ui.DisconnectBtn->setEnabled(true);
}

void MainWindow::onDeviceLost(const QString& reason)
{
    // The pending poll tick is dropped; with "Reconnect" on, the session opens
    // the port again and says so itself.
    m_session.timer1().stop();
    ConnectStatusUpdateUI();
    if (!m_session.reconnect().enabled())
        showDeviceProblem(QStringLiteral("Connection lost: %1. The port was closed").arg(reason));
}

void MainWindow::ConnectBtnClick()
{
    if (m_comPort->connected())
        m_comPort->close();
    m_comPort->open();
    ConnectStatusUpdateUI();
    m_ui.StatusMessage->setText(QStringLiteral("Connected to %1").arg(m_comPort->settings().port));
    // Comes last, so that an exception from open() leaves polling unstarted.
    m_session.startTimer1();
}

void MainWindow::DisconnectBtnClick()
{
    // Cancelled before the port closes, so that a reconnect still under way does not open it again
    // after the user has disconnected.
    m_session.reconnect().cancel();
    m_comPort->close();
    ConnectStatusUpdateUI();
    m_ui.StatusMessage->setText(QStringLiteral("Disconnected"));
}

void MainWindow::SendCmdBtnClick()
{
    sendCommand();
}

void MainWindow::BatteryDataBtnClick()
{
    m_comPort->open();
    // The field has to be filled before sendCommand, which takes no argument and reads it from
    // there.
    setCommandLine(m_interpreter.tableCommand());
    sendCommand();
}

void MainWindow::InfoBtnClick()
{
    setCommandLine(QStringLiteral("info"));
    sendCommand();
}

void MainWindow::StatsBtnClick()
{
    m_comPort->open();
    setCommandLine(QStringLiteral("stat"));
    sendCommand();
}

void MainWindow::Timer1Timer()
{
    m_session.Timer1Timer();
}

void MainWindow::SettingsBtnClick()
{
    PortSetupDialog dialog(m_comPort->settings(), this);
    if (m_dialogs.exec(dialog) == QDialog::Accepted)
        m_comPort->setSettings(dialog.settings());
}

void MainWindow::CloseBtnClick()
{
    m_comPort->close();
    close();
    // Ends the event loop even if another window is still open, which close() alone would not do.
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Covers closing by the window frame, which bypasses CloseBtnClick. On the button's path the
    // port has already been closed once when this runs.
    m_comPort->close();
    QMainWindow::closeEvent(event);
}

void MainWindow::selCommandCBChange(int index)
{
    // The row in the list serves directly as index into the catalogue, so both must keep the same
    // order. An index of -1, Qt's value for no selection, is dropped by the range check.
    const auto& entries = CommandCatalogue::entries();
    if (index < 0 || index >= entries.size())
        return;
    setCommandLine(entries[index].command);
    // Must follow setCommandLine: a changed text runs CommandEditChange, which puts its own hint
    // into the same label, and this line then replaces it with the chosen entry's description.
    m_ui.HinweisLabel->setText(entries[index].description);
    m_ui.CommandEdit->setFocus();
}

void MainWindow::CommandEditChange(const QString& text)
{
    m_ui.HinweisLabel->setText(CommandCatalogue::hintFor(text));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key, Key_Enter the one on the keypad. A key held down produces
        // repeated releases marked as auto-repeat; skipping them gives one send per press.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat())
            guarded([this] { sendCommand(); });
    }
    // The event is passed on even after a send, so the field still handles the key itself.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::afterUnitReply()
{
    // The units are joined into one message: with 3 and 7 unreadable it says "for unit 3, 7".
    if (!m_ui.DBChart1->unreadableUnits().isEmpty()) {
        showDeviceProblem(
            QStringLiteral("Charge value is not a percentage for unit %1; its bar is left empty")
                .arg(m_ui.DBChart1->unreadableUnits().join(QStringLiteral(", "))));
    }
    // While UseOracleCheck is on there is no automatic export, even with AutoExpCheck ticked.
    if (m_ui.AutoExpCheck->isChecked() && !m_ui.UseOracleCheck->isChecked())
        ExportBtnClick(true);
}

void MainWindow::LoadSettingsBtnClick()
{
    m_settings->load();
    // Called explicitly because toggled stays silent when loading leaves UseOracleCheck as it was.
    // If loading does change the box, the update runs twice.
    UpdateOracleConfig();
}
