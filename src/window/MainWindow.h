#pragma once

#include "MainWindowUi.h"
#include "core/console/ConsoleSession.h"
#include "core/console/Poller.h"
#include "core/console/PortOpening.h"
#include "core/monitor/StackLink.h"
#include "core/monitor/StackMonitor.h"
#include "core/monitor/LinkNaming.h"
#include "core/storage/DatabaseModule.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/storage/ReadingStoreOutput.h"
#include "core/storage/ReadingStoreSwitch.h"
#include "core/storage/StackChoice.h"
#include "ui/dialogs/ErrorReport.h"
#include "ui/export/ReadingsExport.h"
#include "ui/replies/HistoryPageFeed.h"
#include "ui/settings/WindowSettings.h"
#include "ui/storage/ReadingStoreViews.h"
#include "ui/storage/StackChoiceView.h"

#include "ui/cells/CellViews.h"
#include "ui/health/HealthViews.h"
#include "ui/export/CellsExport.h"

#include "ui/alarms/AlarmLog.h"
#include "ui/storage/ShownStackPages.h"
#include "core/monitor/StackOutputs.h"
#include "core/alarms/DesktopNotifier.h"
#include "ui/alarms/AlarmViews.h"
#include "core/notify/NotifierSwitch.h"
#include "ui/alarms/OwnerMessageViews.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class CellPage;
class ComPort;
class Environment;
class HistoryPage;
class SplitterPosition;
class ImageModule;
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

    MainWindow(Environment& environment, UserDialogs& dialogs, DatabaseModule& database,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    const MainWindowUi& ui() const { return m_ui; }
    StackMonitor& monitor() { return m_monitor; }
    StackLink& link() { return m_link; }
    ComPort& comPort() { return m_link.port(); }
    ConsoleSession& session() { return m_link.session(); }
    AlarmTracker& alarms() { return m_outputs.alarms(); }
    AlarmViews& alarmViews() { return *m_alarmViews; }
    NotifierSwitch& ownerNotifier() { return m_ownerNotifier; }
    Poller& poller() { return m_link.poller(); }
    QTimer& firstPollDelay() { return m_link.poller().firstPollDelay(); }
    const ReplyAssembler& receiveBuffer() const { return m_link.session().receiveBuffer(); }
    MemoryReadingStore& memoryStore() { return m_memoryStore; }
    DatabaseReadingStore& databaseStore() { return m_databaseStore; }
    ReadingStore* activeStore() const { return m_stores.active(); }
    HistoryPage* historyPage() const { return m_historyFeed->page(); }
    LastCellSweep& cellSweep() { return m_outputs.cellSweep(); }
    const AlarmLog& alarmLog() const { return m_alarmLog; }
    CellPage* cellPage() const { return m_cellViews->page(); }
    LastHealth& health() { return m_outputs.health(); }
    HealthPage* healthPage() const { return m_healthViews->page(); }
    bool unitReceived() const { return m_link.poller().answered(ConsoleCommands::Unit); }
    bool statReceived() const { return m_link.poller().answered(ConsoleCommands::Stat); }
    bool databaseLoggedOn() const { return m_stores.loggedOn(); }
    const QStringList& unitNumbers() const { return m_unitNumbers; }
    const QString& terminator() const { return m_settings->terminator(); }
    void setTerminator(const QString& chars) { m_settings->setTerminator(chars); }
    // The shared pictures, made after the window: buttons and tabs take theirs now.
    void setImageModule(const ImageModule* images);

    // Handlers, public so the start-up sequence and tests can drive them.
    void updateConnectionButtons();
    void sendCommand();
    void updateStoreChoice();
    StackChoice& stackChoice() { return m_stackChoice; }
    // Whose readings the views show, as the operator picks it in the box "Stack".
    void chooseStack(const QString& stack);
    void useDatabaseClicked(bool checked) { m_storeViews->useDatabaseClicked(checked); }
    // Start-up with "Use ORACLE DB" on: false when the program must end. A
    // database that cannot be used is an error that says what to do.
    bool startupLogon();
    // The command line asked for the memory store: the database stays unused
    // this run, and the settings as they are.
    void useMemoryStoreForThisRun() { m_settings->holdMemoryStore(); }
    // The end: the reading archive keeps what waits, within its bound.
    ExitAccount stopArchive() { return m_archive.stop(); }
    // The end: the messages to the owner not yet delivered are kept for the
    // next start; how many and where, empty when none wait.
    QString keepWaitingNotices() { return m_ownerNotifier.keepWaiting(); }
    void sortByColumn(int column) { m_storeViews->sortByColumn(column); }
    // `automatic`: started by an interpreted unit reply rather than the button;
    // its outcome is then shown without blocking.
    void exportReadings(bool automatic = false) { m_export->run(automatic); }
    void exportCells() { m_cellsExport->run(); }
    void loadSettings();
    void saveSettings() { m_settings->save(); }
    void configureLine() { m_settings->configure(); }
    SplitterPosition& topVertSplitter() { return m_settings->topVertSplitter(); }
    SplitterPosition& bottomSplitter() { return m_settings->bottomSplitter(); }
    void connectPort();
    // The port the operator asked for is open: the first poll goes out.
    void afterConnect();
    void disconnectPort();
    void askModuleTable();
    void askInfo();
    void askStatistics();
    void choosePort();
    void closeProgram();
    void catalogueChosen(int index);
    void commandEdited(const QString& text);

signals:
    // Something from the device could not be used; shown without blocking.
    void deviceProblem(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpInitialState();
    void onPortOpened();
    void onDeviceLost(const QString& reason);
    void afterUnitReply();
    void onUpdate(const StackUpdate& update);
    // The link's stack id after a change of settings, port or what "info" named.
    void updateStack();
    void connectedStackNamed(const QString& stack);
    // The views follow the stack shown: the store and the history already
    // read it; the Cells and Alarms pages are filled with its rows.
    void showStack();
    // The same, its failure on the status line: it follows events, not a click.
    void followShownStack();
    void setCommandLine(const QString& text);
    void showDeviceProblem(const QString& text);
    // Runs an operator's action; an error goes to the error report.
    void guarded(const std::function<void()>& action);
    void wire();
    void wireAlarms();
    void wireCells();

    UserDialogs& m_dialogs;
    ErrorReport m_errorReport;
    MainWindowUi m_ui;
    StackMonitor m_monitor;
    StackLink& m_link;
    MemoryReadingStore m_memoryStore;
    // The grid's reads over the window's session are bounded by this one.
    CallWatchdog m_readerWatchdog;
    DatabaseSession& m_readerSession;
    // Writes on a thread of its own, over a connection of its own.
    ArchiveHost m_archive;
    DatabaseReadingStore m_databaseStore;
    ReadingStoreSwitch m_stores;
    ReadingStoreOutput m_storeOutput;
    LinkNaming m_linkNaming;
    StackChoice m_stackChoice{m_databaseStore};
    // Made once the controls exist; they go before the controls do.
    std::unique_ptr<HistoryPageFeed> m_historyFeed;
    std::unique_ptr<ShownStackPages> m_shownStackPages;
    std::unique_ptr<ReadingStoreViews> m_storeViews;
    std::unique_ptr<StackChoiceView> m_stackView;
    std::unique_ptr<ReadingsExport> m_export;
    std::unique_ptr<WindowSettings> m_settings;
    StackOutputs m_outputs;
    AlarmLog m_alarmLog;
    DesktopNotifier m_notifier;
    std::unique_ptr<AlarmViews> m_alarmViews;
    // Off until the owner turns it on; what waits at the end is kept beside the settings.
    NotifierSwitch m_ownerNotifier;
    std::unique_ptr<OwnerMessageViews> m_ownerMessageViews;
    std::unique_ptr<CellViews> m_cellViews;
    std::unique_ptr<HealthViews> m_healthViews;
    std::unique_ptr<CellsExport> m_cellsExport;

    QStringList m_unitNumbers;
    // The monitor said a problem while handing on the update now heard.
    bool m_updateHadProblem = false;
};
