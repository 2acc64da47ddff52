#include "MainWindow.h"

#include "../console/ComPort.h"
#include "../console/CommandCatalogue.h"
#include "../console/ConsoleView.h"
#include "../console/PortSetupDialog.h"
#include "../export/CsvExporter.h"
#include "../export/ExportFolder.h"
#include "../replies/CapacityChart.h"
#include "../replies/HistoryPage.h"
#include "../resources/ImageModule.h"
#include "../settings/SettingsStorage.h"
#include "../settings/VavAvurirConfigDlg.h"
#include "../storage/BatteryGrid.h"
#include "../storage/DatabaseLogonFlow.h"
#include "../storage/GridSortMarker.h"
#include "AppError.h"
#include "Environment.h"
#include "SessionViews.h"
#include "SplitterPosition.h"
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
    : QMainWindow(parent), m_environment(environment), m_dialogs(dialogs), m_errorReport(dialogs),
      m_comPort(new ComPort(this)), m_session(*m_comPort), m_database(database),
      OraBatTable(database.tSession), m_stores(FDMemTable1, OraBatTable),
      m_interpreter(m_session, m_stores, FDMemTable1, environment), m_databaseHistory(database.tSession)
{
    m_ui.setup(this);
    m_history = new HistoryPage(
        [this]() -> ReadingHistory* {
            return m_stores.memoryActive() ? static_cast<ReadingHistory*>(&m_runHistory) : &m_databaseHistory;
        },
        environment, m_ui.RzPageControl1);
    m_ui.RzPageControl1->addTab(m_history, QStringLiteral("History"));
    m_topVert = new SplitterPosition(m_ui.TopVertSplitter);
    m_bottom = new SplitterPosition(m_ui.BottomSplitter);
    new SessionViews(m_ui, *m_comPort, m_session, m_interpreter, this);
    m_ui.DBChart1->bindTo(&FDMemTable1);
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
    connect(&m_interpreter, &ReplyInterpreter::readingStored, this,
            [this](const UnitRecord& record) { m_runHistory.add(record); });
    connect(m_comPort, &ComPort::afterOpen, this, &MainWindow::ComPortAfterOpen);
    connect(m_comPort, &ComPort::deviceLost, this, &MainWindow::onDeviceLost);
    connect(m_ui.PollIntervalSpin, &QSpinBox::valueChanged, &m_session.periodicPoll(),
            &PeriodicPoll::setInterval);
    connect(m_ui.ReconnectCheck, &QCheckBox::toggled, &m_session.reconnect(), &PortReconnect::setEnabled);
    connect(&m_session.reconnect(), &PortReconnect::reconnected, this, &MainWindow::ConnectStatusUpdateUI);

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
    connect(m_ui.ExportBtn, &QToolButton::clicked, this, [this] { guarded([this] { ExportBtnClick(); }); });
    click(m_ui.SendCmdBtn, &MainWindow::SendCmdBtnClick);
    click(m_ui.BatteryDataBtn, &MainWindow::BatteryDataBtnClick);
    click(m_ui.InfoBtn, &MainWindow::InfoBtnClick);
    click(m_ui.StatsBtn, &MainWindow::StatsBtnClick);

    connect(m_ui.selCommandCB, &QComboBox::activated, this, &MainWindow::selCommandCBChange);
    connect(m_ui.CommandEdit, &QLineEdit::textChanged, this, &MainWindow::CommandEditChange);
    connect(m_ui.CommandEdit, &QLineEdit::textChanged, &m_session, &ConsoleSession::setCommandLine);
    connect(m_ui.UseOracleCheck, &QCheckBox::toggled, this,
            [this] { guarded([this] { UpdateOracleConfig(); }); });
    connect(m_ui.UseOracleCheck, &QCheckBox::clicked, this,
            [this](bool checked) { guarded([this, checked] { UseOracleCheckClick(checked); }); });
    connect(&m_stores, &ReadingStoreSwitch::activeChanged, m_ui.BatteryGrid, &BatteryGrid::setStore);
    connect(&FDMemTable1, &ReadingStore::afterPost, this, &MainWindow::UpdateGraphData);
    connect(&OraBatTable, &ReadingStore::afterPost, this, &MainWindow::UpdateGraphData);
    connect(m_ui.BatteryGrid, &BatteryGrid::valueViewRequested, this,
            [this](const QString& title, const QString& value) {
                m_dialogs.message(title, value, UserDialogs::Icon::None);
            });
    // Database trouble while polling goes to the status line, not into boxes.
    connect(&OraBatTable, &DatabaseReadingStore::statusChanged, this, [this](const QString& text) {
        m_ui.StatusMessage->setText(text);
        m_ui.StatusMessage->setToolTip(text);
    });
    connect(m_ui.BatteryGrid, &BatteryGrid::filterProblem, this,
            [this](const QString& text) { m_errorReport.report(text); });
    connect(m_ui.BatteryGrid, &BatteryGrid::titleClicked, this,
            [this](int column) { guarded([this, column] { BatteryGridTitleClick(column); }); });
    for (QLineEdit* field : {m_ui.CommandEdit, m_ui.RzEdit1, m_ui.FieldDelimEdit})
        field->installEventFilter(this);
}

void MainWindow::FormCreate()
{
    UnitNumberList.clear();
    for (int i = 0; i < 100; ++i)
        UnitNumberList.append(QString::number(i));
    setCommandEndChars(QStringLiteral("$$"));
    LoadSettingsBtnClick();
    ConnectStatusUpdateUI();
    m_ui.RzPageControl1->setCurrentWidget(m_ui.UnitStatPage);
}

void MainWindow::setCommandEndChars(const QString& chars)
{
    CommandEndChars = chars;
    m_session.setTerminator(chars);
}

void MainWindow::setImageModule(const QN5_STD_CMP_DMF* images)
{
    m_images = images;
    if (!images)
        return;
    WindowPictures::apply(m_ui, m_history, images->ImageList_24);
}

void MainWindow::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        m_errorReport.report(error);
    }
}

void MainWindow::ConnectStatusUpdateUI()
{
    const bool open = m_comPort->connected();
    m_ui.ConnectBtn->setEnabled(!open);
    for (QToolButton* button :
         {m_ui.SendCmdBtn, m_ui.BatteryDataBtn, m_ui.InfoBtn, m_ui.StatsBtn, m_ui.DisconnectBtn})
        button->setEnabled(open);
}

void MainWindow::setCommandLine(const QString& text)
{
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
    m_session.startTimer1();
}

void MainWindow::DisconnectBtnClick()
{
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
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    m_comPort->close();
    QMainWindow::closeEvent(event);
}

void MainWindow::selCommandCBChange(int index)
{
    const auto& entries = CommandCatalogue::entries();
    if (index < 0 || index >= entries.size())
        return;
    setCommandLine(entries[index].command);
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
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat())
            guarded([this] { sendCommand(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::afterUnitReply()
{
    m_history->readingsAdded();
    if (!m_ui.DBChart1->unreadableUnits().isEmpty()) {
        showDeviceProblem(
            QStringLiteral("Charge value is not a percentage for unit %1; its bar is left empty")
                .arg(m_ui.DBChart1->unreadableUnits().join(QStringLiteral(", "))));
    }
    if (m_ui.AutoExpCheck->isChecked() && !m_ui.UseOracleCheck->isChecked())
        ExportBtnClick(true);
}

QString MainWindow::GetExportFilename(bool automatic)
{
    try {
        return ExportFolder::prepareFile(m_environment.documentsDir(), m_environment.now().date());
    } catch (const AppError& error) {
        if (automatic)
            throw;
        m_dialogs.message(ErrorReport::Title, error.text(), UserDialogs::Icon::Error);
        return QString();
    }
}

void MainWindow::ExportBtnClick(bool automatic)
{
    const QString path = GetExportFilename(automatic);
    if (path.isEmpty())
        return;
    m_ui.ExportfilenameLabel->setText(path);
    m_ui.ExportSynEdit->clearText();
    const CsvExporter::Result result = CsvExporter::exportTo(path, FDMemTable1, m_ui.FieldDelimEdit->text());
    QStringList preview = result.preview;
    if (!result.previewComplete)
        preview.prepend(QStringLiteral("(earlier lines of the file are not shown)"));
    m_ui.ExportSynEdit->setLines(preview);
    m_ui.ExportSynEdit->moveCursor(QTextCursor::End);
    const QString done = QStringLiteral("Export to file \"%1\" completed!").arg(path);
    if (automatic)
        m_ui.StatusMessage->setText(done);
    else
        m_dialogs.message(ErrorReport::Title, done, UserDialogs::Icon::Information);
}

void MainWindow::UpdateGraphData()
{
    ReadingStore* store =
        m_ui.UseOracleCheck->isChecked() ? static_cast<ReadingStore*>(&OraBatTable) : &FDMemTable1;
    if (m_ui.DBChart1->boundStore() != store)
        m_ui.DBChart1->bindTo(store);
    else
        m_ui.DBChart1->rebuild();
}

void MainWindow::UpdateOracleConfig()
{
    const bool useDatabase = m_ui.UseOracleCheck->isChecked();
    m_ui.ExportBtn->setEnabled(!useDatabase);
    m_ui.ExportPanel1->setVisible(!useDatabase);
    m_ui.InfoPanel2->setVisible(!useDatabase);
    m_stores.update(useDatabase);
}

void MainWindow::UseOracleCheckClick(bool checked)
{
    // Ticked by the operator in a run without a logon: log on now. A failed
    // logon leaves the memory store active and the option unavailable.
    if (!checked || m_stores.loggedOn())
        return;
    if (DatabaseLogon()) {
        m_stores.setLoggedOn(m_ui.UseOracleCheck->isChecked());
    } else {
        m_ui.UseOracleCheck->setChecked(false);
        m_ui.UseOracleCheck->setEnabled(false);
    }
}

bool MainWindow::DatabaseLogon()
{
    return DatabaseLogonFlow(m_environment, m_dialogs, m_database, this).run();
}

bool MainWindow::startupLogon()
{
    if (!DatabaseLogon())
        return false;
    m_stores.setLoggedOn(m_ui.UseOracleCheck->isChecked());
    return true;
}

void MainWindow::BatteryGridTitleClick(int column)
{
    const QString fieldName = BatteryGrid::columnFieldName(column).toUpper();
    const QString direction = m_stores.sortDatabaseBy(fieldName, m_ui.BatteryGrid->columnTitle(column));
    SetGridSortMarker(fieldName, direction, *m_ui.BatteryGrid);
}

QString MainWindow::settingsPath() const
{
    return SettingsStorage(m_environment.programDir()).path();
}

void MainWindow::LoadSettingsBtnClick()
{
    SettingsStorage(m_environment.programDir()).loadPort(*m_comPort);
    ReadQVLVavAvurirConfig();
    UpdateOracleConfig();
}

void MainWindow::ReadQVLVavAvurirConfig()
{
    const SettingsStorage storage(m_environment.programDir());
    const ProgramOptions options = storage.loadProgram();
    // A change of state runs the store switch right here, as a click would.
    m_ui.UseOracleCheck->setChecked(options.useOracleDatabase);
    m_ui.AutoExpCheck->setChecked(options.autoExport);
    m_topVert->setPosition(options.topVertSplitter);
    m_bottom->setPosition(options.bottomSplitter);
    setCommandEndChars(options.cmdEndChar);
    const MonitorOptions monitor = storage.loadMonitor();
    m_ui.PollIntervalSpin->setValue(monitor.pollInterval);
    m_ui.ReconnectCheck->setChecked(monitor.reconnect);
}

void MainWindow::SaveBtnClick()
{
    SettingsStorage(m_environment.programDir()).savePort(m_comPort->settings());
    WriteQVLVavAvurirConfig();
    m_ui.StatusMessage->setText(QStringLiteral("Settings saved to %1").arg(settingsPath()));
}

void MainWindow::WriteQVLVavAvurirConfig()
{
    ProgramOptions options;
    options.useOracleDatabase = m_ui.UseOracleCheck->isChecked();
    options.autoExport = m_ui.AutoExpCheck->isChecked();
    options.topVertSplitter = m_topVert->position();
    options.bottomSplitter = m_bottom->position();
    options.cmdEndChar = CommandEndChars;
    SettingsStorage(m_environment.programDir())
        .saveProgram(options, {m_ui.PollIntervalSpin->value(), m_ui.ReconnectCheck->isChecked()});
}

void MainWindow::ConfigBtnClick()
{
    VavAvurirConfigDlgForm dialog(this);
    if (m_images)
        WindowPictures::apply(dialog, m_images->ImageList_24);
    dialog.fill(SerialLineOptions::from(CommandEndChars, m_comPort->settings()));
    if (m_dialogs.exec(dialog) != QDialog::Accepted)
        return;
    dialog.options().applyTo(*m_comPort, [this](const QString& chars) { setCommandEndChars(chars); });
}
