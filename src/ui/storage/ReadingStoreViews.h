#pragma once

#include "DatabaseLogonFlow.h"
#include "ReadingTableModel.h"

#include <QObject>

class BatteryGrid;
class CapacityChart;
class DatabaseReadingStore;
class ErrorReport;
class MemoryReadingStore;
class QCheckBox;
class QToolButton;
class QWidget;
class ReadingStore;
class ReadingStoreSwitch;
class UserDialogs;
class StatusLine;
class ValueLabel;

// The views that follow which reading store is active: grid, chart, export
// and info panels, and the database's status. Owns the option "Use ORACLE
// DB" with the logon it needs and the grid's sorting of the database table.
// Each store has its table model here; grid and chart show the active one's.
class ReadingStoreViews : public QObject
{
    Q_OBJECT
public:
    // What follows the active store, and the option that chooses it.
    struct Widgets
    {
        BatteryGrid* batteryGrid = nullptr;
        CapacityChart* capacityChart = nullptr;
        QCheckBox* useDatabaseBox = nullptr;
        QToolButton* exportButton = nullptr;
        QWidget* exportPanel = nullptr;
        QWidget* exportFilePanel = nullptr;
        StatusLine* statusLine = nullptr; // the database's trouble while polling
    };

    ReadingStoreViews(const Widgets& ui, ReadingStoreSwitch& stores, MemoryReadingStore& memory,
                      DatabaseReadingStore& database, const DatabaseLogonFlow& logon, UserDialogs& dialogs,
                      ErrorReport& errorReport, QObject* parent = nullptr);

    // The chart follows the store the option names.
    void updateGraphData();
    // The option changed or was loaded: panels and the active store follow.
    void updateStoreChoice();
    void useDatabaseClicked(bool checked);
    // The logon with its messages and dialog; true when the session is connected.
    bool logOn();
    // Start-up with the option on: false when the program must end.
    bool startupLogon();
    void sortByColumn(int column);

private:
    ReadingTableModel* tableOf(ReadingStore* store);

    Widgets m_ui;
    ReadingStoreSwitch& m_stores;
    MemoryReadingStore& m_memory;
    DatabaseReadingStore& m_database;
    DatabaseLogonFlow m_logon;
    ReadingTableModel m_memoryTable;
    ReadingTableModel m_databaseTable;
};
