#pragma once

#include "../console/ConsoleSession.h"
#include "../export/ReadingsExport.h"
#include "../replies/HistoryPageFeed.h"
#include "../replies/ReplyInterpreter.h"
#include "../settings/WindowSettings.h"
#include "../storage/DatabaseModule.h"
#include "../storage/DatabaseReadingStore.h"
#include "../storage/MemoryReadingStore.h"
#include "../storage/ReadingStoreSwitch.h"
#include "../storage/ReadingStoreViews.h"
#include "ErrorReport.h"
#include "MainWindowUi.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class ComPort;
class Environment;
class HistoryPage;
class SplitterPosition;
class QN5_STD_CMP_DMF;
class ReadingStore;
class UserDialogs;

// The battery viewer's window: it builds the controls and the subsystems and
// wires them. Handlers keep the names operators' manuals and the device
// documentation use; the work is done by the core classes and the subsystems.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static inline const QString PromptText = QStringLiteral("select or enter a command");

    MainWindow(Environment& environment, UserDialogs& dialogs, DM_GlobalSession& database,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    const MainWindowUi& ui() const { return m_ui; }
    ComPort& comPort() { return *m_comPort; }
    ConsoleSession& session() { return m_session; }
    ReplyInterpreter& interpreter() { return m_interpreter; }
    QTimer& timer1() { return m_session.timer1(); }
    const ReplyAssembler& receiveBuffer() const { return m_session.receiveBuffer(); }
    MemoryReadingStore& memoryStore() { return FDMemTable1; }
    DatabaseReadingStore& databaseStore() { return OraBatTable; }
    ReadingStore* activeStore() const { return m_stores.active(); }
    HistoryPage* historyPage() const { return m_historyFeed->page(); }
    bool unitReceived() const { return m_session.firstPoll().answered(QStringLiteral("unit")); }
    bool statReceived() const { return m_session.firstPoll().answered(QStringLiteral("stat")); }
    bool oracleLoggedOn() const { return m_stores.loggedOn(); }
    const QStringList& unitNumberList() const { return UnitNumberList; }
    const QString& commandEndChars() const { return m_settings->commandEndChars(); }
    void setCommandEndChars(const QString& chars) { m_settings->setCommandEndChars(chars); }
    // The shared pictures, made after the window: buttons and tabs take theirs now.
    void setImageModule(const QN5_STD_CMP_DMF* images);

    // Handlers, public so the start-up sequence and tests can drive them.
    void ConnectStatusUpdateUI();
    void sendCommand();
    void UpdateGraphData() { m_storeViews->updateGraphData(); }
    void UpdateOracleConfig() { m_storeViews->updateOracleConfig(); }
    void UseOracleCheckClick(bool checked) { m_storeViews->useOracleClicked(checked); }
    // The logon with its messages and dialog; true when the session is connected.
    bool DatabaseLogon() { return m_storeViews->logOn(); }
    // Start-up with "Use ORACLE DB" on: false when the program must end.
    bool startupLogon() { return m_storeViews->startupLogon(); }
    void BatteryGridTitleClick(int column) { m_storeViews->sortByTitle(column); }
    // `automatic`: started by an interpreted unit reply rather than the button;
    // its outcome is then shown without blocking.
    void ExportBtnClick(bool automatic = false) { m_export->run(automatic); }
    QString GetExportFilename(bool automatic = false) { return m_export->prepareFile(automatic); }
    void LoadSettingsBtnClick();
    void SaveBtnClick() { m_settings->save(); }
    void ConfigBtnClick() { m_settings->configure(); }
    void ReadQVLVavAvurirConfig() { m_settings->readProgram(); }
    void WriteQVLVavAvurirConfig() { m_settings->writeProgram(); }
    QString settingsPath() const { return m_settings->path(); }
    SplitterPosition& topVertSplitter() { return m_settings->topVertSplitter(); }
    SplitterPosition& bottomSplitter() { return m_settings->bottomSplitter(); }
    void ConnectBtnClick();
    void DisconnectBtnClick();
    void SendCmdBtnClick();
    void BatteryDataBtnClick();
    void InfoBtnClick();
    void StatsBtnClick();
    void Timer1Timer();
    void SettingsBtnClick();
    void CloseBtnClick();
    void selCommandCBChange(int index);
    void CommandEditChange(const QString& text);

signals:
    // Something from the device could not be used; shown without blocking.
    void deviceProblem(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void ComPortAfterOpen();
    void onDeviceLost(const QString& reason);
    void afterUnitReply();
    void setCommandLine(const QString& text);
    void showDeviceProblem(const QString& text);
    // Runs an operator's action; an error goes to the error report.
    void guarded(const std::function<void()>& action);
    void wire();

    UserDialogs& m_dialogs;
    ErrorReport m_errorReport;
    MainWindowUi m_ui;
    ComPort* m_comPort;
    ConsoleSession m_session;
    MemoryReadingStore FDMemTable1;
    DatabaseReadingStore OraBatTable;
    ReadingStoreSwitch m_stores;
    ReplyInterpreter m_interpreter;
    // Made once the controls exist; they go before the controls do.
    std::unique_ptr<HistoryPageFeed> m_historyFeed;
    std::unique_ptr<ReadingStoreViews> m_storeViews;
    std::unique_ptr<ReadingsExport> m_export;
    std::unique_ptr<WindowSettings> m_settings;

    QStringList UnitNumberList;
};
