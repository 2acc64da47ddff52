#pragma once

#include "../console/ConsoleSession.h"
#include "../replies/ReplyInterpreter.h"
#include "../storage/DatabaseHistory.h"
#include "../storage/DatabaseModule.h"
#include "../storage/DatabaseReadingStore.h"
#include "../storage/LogonDialog.h"
#include "../storage/MemoryReadingStore.h"
#include "../storage/ReadingStoreSwitch.h"
#include "../storage/RunHistory.h"
#include "ErrorReport.h"
#include "MainWindowUi.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <functional>

class ComPort;
class Environment;
class HistoryPage;
class SplitterPosition;
class QN5_STD_CMP_DMF;
class ReadingStore;
class UserDialogs;

// The battery viewer's window. Handlers keep the names operators' manuals and
// the device documentation use; the work is done by the core classes.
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
    HistoryPage* historyPage() const { return m_history; }
    bool unitReceived() const { return m_session.firstPoll().answered(QStringLiteral("unit")); }
    bool statReceived() const { return m_session.firstPoll().answered(QStringLiteral("stat")); }
    bool oracleLoggedOn() const { return m_stores.loggedOn(); }
    const QStringList& unitNumberList() const { return UnitNumberList; }
    const QString& commandEndChars() const { return CommandEndChars; }
    void setCommandEndChars(const QString& chars);
    // The shared pictures, made after the window: buttons and tabs take theirs now.
    void setImageModule(const QN5_STD_CMP_DMF* images);

    // Handlers, public so the start-up sequence and tests can drive them.
    void ConnectStatusUpdateUI();
    void sendCommand();
    void UpdateGraphData();
    void UpdateOracleConfig();
    void UseOracleCheckClick(bool checked);
    // The logon with its messages and dialog; true when the session is connected.
    bool DatabaseLogon();
    // Start-up with "Use ORACLE DB" on: false when the program must end.
    bool startupLogon();
    void BatteryGridTitleClick(int column);
    // `automatic`: started by an interpreted unit reply rather than the button;
    // its outcome is then shown without blocking.
    void ExportBtnClick(bool automatic = false);
    QString GetExportFilename(bool automatic = false);
    void LoadSettingsBtnClick();
    void SaveBtnClick();
    void ConfigBtnClick();
    void ReadQVLVavAvurirConfig();
    void WriteQVLVavAvurirConfig();
    QString settingsPath() const;
    SplitterPosition& topVertSplitter() { return *m_topVert; }
    SplitterPosition& bottomSplitter() { return *m_bottom; }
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

    Environment& m_environment;
    UserDialogs& m_dialogs;
    ErrorReport m_errorReport;
    MainWindowUi m_ui;
    ComPort* m_comPort;
    ConsoleSession m_session;
    MemoryReadingStore FDMemTable1;
    DM_GlobalSession& m_database;
    DatabaseReadingStore OraBatTable;
    const QN5_STD_CMP_DMF* m_images = nullptr;
    ReadingStoreSwitch m_stores;
    ReplyInterpreter m_interpreter;
    RunHistory m_runHistory;
    DatabaseHistory m_databaseHistory;
    HistoryPage* m_history;
    SplitterPosition* m_topVert;
    SplitterPosition* m_bottom;

    QStringList UnitNumberList;
    QString CommandEndChars;
};
