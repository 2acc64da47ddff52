/*
 * Connects the two reading stores with the grid, the chart, the status line and the logon. The
 * "use Oracle" check box is the shared switch: it selects the chart's store, shows or hides the
 * export controls and is passed on to the store switch. A tick without a logon starts one, and its
 * outcome is either recorded in the store switch or takes the option away for the rest of the run.
 */
#include "ReadingStoreViews.h"

#include "../app/ErrorReport.h"
#include "../app/MainWindowUi.h"
#include "../app/UserDialogs.h"
#include "../replies/CapacityChart.h"
#include "BatteryGrid.h"
#include "DatabaseReadingStore.h"
#include "GridSortMarker.h"
#include "MemoryReadingStore.h"
#include "ReadingStoreSwitch.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

ReadingStoreViews::ReadingStoreViews(const MainWindowUi& ui, ReadingStoreSwitch& stores,
                                     MemoryReadingStore& memory, DatabaseReadingStore& database,
                                     const DatabaseLogonFlow& logon, UserDialogs& dialogs,
                                     ErrorReport& errorReport, QObject* parent)
    : QObject(parent), m_ui(ui), m_stores(stores), m_memory(memory), m_database(database), m_logon(logon)
{
    // The chart starts on the memory store; updateGraphData() moves it when the check box asks for
    // the other one.
    ui.DBChart1->bindTo(&memory);
    connect(&stores, &ReadingStoreSwitch::activeChanged, ui.BatteryGrid, &BatteryGrid::setStore);
    connect(&memory, &ReadingStore::afterPost, this, &ReadingStoreViews::updateGraphData);
    connect(&database, &ReadingStore::afterPost, this, &ReadingStoreViews::updateGraphData);
    // This handler and the one for filter problems hold references to the dialogs and the error
    // report, so both objects must outlive the connections.
    connect(ui.BatteryGrid, &BatteryGrid::valueViewRequested, this,
            [&dialogs](const QString& title, const QString& value) {
                dialogs.message(title, value, UserDialogs::Icon::None);
            });
    // Database trouble while polling goes to the status line, not into boxes.
    connect(&database, &DatabaseReadingStore::statusChanged, this, [this](const QString& text) {
        m_ui.StatusMessage->setText(text);
        m_ui.StatusMessage->setToolTip(text);
    });
    connect(ui.BatteryGrid, &BatteryGrid::filterProblem, this,
            [&errorReport](const QString& text) { errorReport.report(text); });
}

// Runs after a post to either store, but draws the one the check box selects. The chart is bound
// again only when that store differs from the one it holds; otherwise a rebuild is enough.
void ReadingStoreViews::updateGraphData()
{
    ReadingStore* store =
        m_ui.UseOracleCheck->isChecked() ? static_cast<ReadingStore*>(&m_database) : &m_memory;
    if (m_ui.DBChart1->boundStore() != store)
        m_ui.DBChart1->bindTo(store);
    else
        m_ui.DBChart1->rebuild();
}

// The export controls and the info panel belong to the memory store only, so they go away while
// the database is in use.
void ReadingStoreViews::updateOracleConfig()
{
    const bool useDatabase = m_ui.UseOracleCheck->isChecked();
    m_ui.ExportBtn->setEnabled(!useDatabase);
    m_ui.ExportPanel1->setVisible(!useDatabase);
    m_ui.InfoPanel2->setVisible(!useDatabase);
    m_stores.update(useDatabase);
}

void ReadingStoreViews::useOracleClicked(bool checked)
{
    // Ticked by the operator in a run without a logon: log on now. A failed
    // logon leaves the memory store active and the option unavailable.
    if (!checked || m_stores.loggedOn())
        return;
    if (logOn()) {
        // The box is read again after the logon, so its state at that moment is recorded rather
        // than the argument of the click.
        m_stores.setLoggedOn(m_ui.UseOracleCheck->isChecked());
    } else {
        m_ui.UseOracleCheck->setChecked(false);
        m_ui.UseOracleCheck->setEnabled(false);
    }
}

bool ReadingStoreViews::logOn()
{
    return m_logon.run();
}

// The result tells whether the logon succeeded, not whether the database is in use: with the box
// clear it returns true, yet setLoggedOn() is given false.
bool ReadingStoreViews::startupLogon()
{
    if (!logOn())
        return false;
    m_stores.setLoggedOn(m_ui.UseOracleCheck->isChecked());
    return true;
}

void ReadingStoreViews::sortByTitle(int column)
{
    // Capitals match the database's column names; the memory store spells the same field
    // differently, for example Volt_State for VOLT_STATE.
    const QString fieldName = BatteryGrid::columnFieldName(column).toUpper();
    // Sorting comes first because it returns the direction that the grid's marker then shows.
    const QString direction = m_stores.sortDatabaseBy(fieldName, m_ui.BatteryGrid->columnTitle(column));
    SetGridSortMarker(fieldName, direction, *m_ui.BatteryGrid);
}
