/*
 * Gathers the pointers to the main window's controls and hands them out in bundles to the views
 * that drive them. The members start null, so setup() has to run before a bundle method is called
 * or a control is used. SessionViews::Widgets, for one, is a plain struct of pointers returned by
 * value: a bundle taken too early would keep its nulls even after setup().
 */
#pragma once

#include "SessionViews.h"
#include "ui/export/ReadingsExport.h"
#include "ui/settings/WindowSettings.h"
#include "ui/storage/ReadingStoreViews.h"

// Declared only, which is enough for pointers; a source file that calls into a control includes
// that control's header itself.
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
class StatusLine;
class ValueLabel;

// The main window's controls, created and laid out in one place; the window
// itself only wires and handles.
struct MainWindowUi
{
    void setup(QMainWindow* window);

    // What each subsystem's view drives.
    SessionViews::Widgets sessionWidgets() const;
    ReadingStoreViews::Widgets storeWidgets() const;
    ReadingsExport::Widgets exportWidgets() const;
    WindowSettings::Widgets settingsWidgets() const;

    QToolBar* toolBar = nullptr;
    QToolButton* portSettingsButton = nullptr;
    QToolButton* lineConfigButton = nullptr;
    QToolButton* connectButton = nullptr;
    QToolButton* disconnectButton = nullptr;
    QToolButton* saveButton = nullptr;
    QToolButton* loadButton = nullptr;
    QToolButton* closeButton = nullptr;

    QLabel* commandCaption = nullptr;
    QLineEdit* promptMark = nullptr;
    QLineEdit* commandEdit = nullptr;
    QComboBox* catalogueBox = nullptr;
    QToolButton* sendButton = nullptr;
    QToolButton* batteryDetailsButton = nullptr;
    QToolButton* infoButton = nullptr;
    QToolButton* statisticsButton = nullptr;
    QSpinBox* pollIntervalBox = nullptr;
    QSpinBox* cellIntervalBox = nullptr;
    QCheckBox* reconnectBox = nullptr;
    // Read once at startup, after the window is built: when checked, the logon must succeed before
    // the window is shown, or the program ends with code 1.
    QCheckBox* useDatabaseBox = nullptr;
    // Whose readings the views show, while the database holds several stacks.
    QLabel* stackCaption = nullptr;
    QComboBox* stackBox = nullptr;

    ValueLabel* hintLabel = nullptr;

    QSplitter* consoleSplitter = nullptr;
    QSplitter* readingSplitter = nullptr;
    CapacityChart* capacityChart = nullptr;

    QLabel* cycleCaption = nullptr;
    ValueLabel* cycleCountLabel = nullptr;
    QLabel* resetCaption = nullptr;
    ValueLabel* resetCountLabel = nullptr;
    QWidget* exportPanel = nullptr;
    QToolButton* exportButton = nullptr;
    QLabel* quoteCaption = nullptr;
    QLineEdit* quoteEdit = nullptr;
    QCheckBox* autoExportBox = nullptr;
    QWidget* exportFilePanel = nullptr;
    QLabel* exportFileCaption = nullptr;
    ValueLabel* exportFileLabel = nullptr;

    // SessionViews turns the page as readings arrive: a module table brings up unitsPage, device
    // information infoPage. Counter values leave the page as it is.
    QTabWidget* readingPages = nullptr;
    QWidget* unitsPage = nullptr;
    QWidget* infoPage = nullptr;
    QWidget* exportFilePage = nullptr;
    ::BatteryGrid* batteryGrid = nullptr;
    ConsoleView* infoView = nullptr;
    ConsoleView* exportPreview = nullptr;

    // The two consoles get the same received text, but replyConsole is emptied at each send while
    // sessionConsole runs on.
    QTabWidget* consolePages = nullptr;
    QWidget* replyConsolePage = nullptr;
    QWidget* sessionConsolePage = nullptr;
    ConsoleView* replyConsole = nullptr;
    ConsoleView* sessionConsole = nullptr;

    SignalLamp* ctsLamp = nullptr;
    SignalLamp* ringLamp = nullptr;
    SignalLamp* dsrLamp = nullptr;
    SignalLamp* carrierLamp = nullptr;
    SignalLamp* txLamp = nullptr;
    SignalLamp* rxLamp = nullptr;
    ValueLabel* statusLabel = nullptr;
    // Every text of the status line goes through it.
    StatusLine* statusLine = nullptr;
};
