/*
 * Gives the rest of the program direct access to the window's widgets through plain pointers,
 * which are null until setup() has run. The widgets belong to their Qt parents, not to this
 * struct, so it may be copied freely, but a copy is of use only while the window exists.
 */
#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class BatteryGrid;
class CapacityChart;
class ConsoleView;
class SignalLamp;

// The main window's controls, created and laid out in one place; the window
// itself only wires and handles.
struct MainWindowUi
{
    void setup(QMainWindow* window);

    QToolBar* toolBar = nullptr;
    QToolButton* SettingsBtn = nullptr;
    QToolButton* ConfigBtn = nullptr;
    QToolButton* ConnectBtn = nullptr;
    QToolButton* DisconnectBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* LoadSettingsBtn = nullptr;
    QToolButton* CloseBtn = nullptr;

    QLabel* RzLabel1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;
    QLineEdit* CommandEdit = nullptr;
    QComboBox* selCommandCB = nullptr;
    QToolButton* SendCmdBtn = nullptr;
    QToolButton* BatteryDataBtn = nullptr;
    QToolButton* InfoBtn = nullptr;
    QToolButton* StatsBtn = nullptr;
    QSpinBox* PollIntervalSpin = nullptr;
    QCheckBox* ReconnectCheck = nullptr;
    QCheckBox* UseOracleCheck = nullptr;

    QLabel* HinweisLabel = nullptr;

    QSplitter* BottomSplitter = nullptr;
    QSplitter* TopVertSplitter = nullptr;
    CapacityChart* DBChart1 = nullptr;

    // The names of these four are easily confused. CycleTimeLabel and ResetTimesLabel are the
    // fixed captions; CycleTimesLabel and ResetTimeLabel show the numbers and are the ones to
    // update.
    QLabel* CycleTimeLabel = nullptr;
    QLabel* CycleTimesLabel = nullptr;
    QLabel* ResetTimesLabel = nullptr;
    QLabel* ResetTimeLabel = nullptr;
    QWidget* ExportPanel1 = nullptr;
    QToolButton* ExportBtn = nullptr;
    QLabel* DelimiterLabel = nullptr;
    QLineEdit* FieldDelimEdit = nullptr;
    QCheckBox* AutoExpCheck = nullptr;
    QWidget* InfoPanel2 = nullptr;
    QLabel* ExportFileCaption = nullptr;
    QLabel* ExportfilenameLabel = nullptr;

    QTabWidget* RzPageControl1 = nullptr;
    // The three pages are the containers to pass to the tab widget when selecting a tab or setting
    // its icon; the grid and the two views below are their contents and are not known to it as
    // tabs.
    QWidget* UnitStatPage = nullptr;
    QWidget* BatInfoPage = nullptr;
    QWidget* ExportFileSheet = nullptr;
    ::BatteryGrid* BatteryGrid = nullptr;
    ConsoleView* BatInfoSummaryEdit = nullptr;
    ConsoleView* ExportSynEdit = nullptr;

    QTabWidget* RzPageControl2 = nullptr;
    QWidget* KonsoleSeite1 = nullptr;
    QWidget* KonsoleSeite2 = nullptr;
    ConsoleView* ConsoleEdit = nullptr;
    ConsoleView* Console2Edit = nullptr;

    SignalLamp* CtsLed = nullptr;
    SignalLamp* RingLed = nullptr;
    SignalLamp* DsrLed = nullptr;
    SignalLamp* RlsdLed = nullptr;
    SignalLamp* TxLed = nullptr;
    SignalLamp* RxLed = nullptr;
    QLabel* StatusMessage = nullptr;
};
