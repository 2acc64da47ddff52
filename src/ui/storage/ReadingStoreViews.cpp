/*
 * Ties the grid, the chart, the export panels and the database option to the two reading stores.
 * The option drives two paths: updateStoreChoice hands it to the store switch, whose activeChanged
 * signal then gives the grid its table, while updateGraphData reads the option itself for the
 * chart. A logon must succeed before setLoggedOn is called, both at start-up and when the option
 * is ticked later.
 */
#include "ReadingStoreViews.h"

#include "ui/widgets/StatusLine.h"

#include "ui/dialogs/ErrorReport.h"
#include "ui/dialogs/UserDialogs.h"
#include "ui/replies/CapacityChart.h"
#include "BatteryGrid.h"
#include "core/storage/DatabaseReadingStore.h"
#include "GridSortMarker.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/storage/ReadingStoreSwitch.h"
#include "ui/widgets/ValueLabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

ReadingStoreViews::ReadingStoreViews(const Widgets& ui, ReadingStoreSwitch& stores,
                                     MemoryReadingStore& memory, DatabaseReadingStore& database,
                                     const DatabaseLogonFlow& logon, UserDialogs& dialogs,
                                     ErrorReport& errorReport, QObject* parent)
    : QObject(parent), m_ui(ui), m_stores(stores), m_memory(memory), m_database(database), m_logon(logon),
      m_memoryTable(memory), m_databaseTable(database)
{
    // Binds the chart before any reading arrives, so it starts on the memory table whatever the
    // option says; updateGraphData moves it later.
    ui.capacityChart->bindTo(&m_memoryTable);
    connect(&stores, &ReadingStoreSwitch::activeChanged, this,
            [this](ReadingStore* store) { m_ui.batteryGrid->setTable(tableOf(store)); });
    connect(&memory, &ReadingStore::readingAdded, this, &ReadingStoreViews::updateGraphData);
    connect(&database, &ReadingStore::readingAdded, this, &ReadingStoreViews::updateGraphData);
    connect(ui.batteryGrid, &BatteryGrid::valueViewRequested, this,
            [&dialogs](const QString& title, const QString& value) {
                dialogs.message(title, value, UserDialogs::Icon::None);
            });
    // A secret file made private is said on the status line, not in a box.
    m_logon.setNotice([this](const QString& text) { m_ui.statusLine->say(StatusLine::Source::Database, text); });
    // Database trouble while polling goes to the status line, not into boxes.
    // While readings wait, that is a problem the status line keeps shown.
    connect(&database, &DatabaseReadingStore::statusChanged, this, [this](const QString& text) {
        // The number waiting is asked when the text arrives, so the same text can be a lasting
        // problem with one reading waiting and plain news with none.
        m_ui.statusLine->say(StatusLine::Source::Database, text,
                             m_database.waitingReadings() > 0 ? StatusLine::Kind::Problem : StatusLine::Kind::News);
    });
    connect(ui.batteryGrid, &BatteryGrid::filterProblem, this,
            [&errorReport](const QString& text) { errorReport.report(text); });
}

ReadingTableModel* ReadingStoreViews::tableOf(ReadingStore* store)
{
    // Stores are told apart by address; for one that is neither of the two, null goes on to the
    // grid's setTable.
    if (store == &m_memory)
        return &m_memoryTable;
    return store == &m_database ? &m_databaseTable : nullptr;
}

void ReadingStoreViews::updateGraphData()
{
    ReadingTableModel* table = m_ui.useDatabaseBox->isChecked() ? &m_databaseTable : &m_memoryTable;
    // Binding is done only when the table changes; a further reading in the same table just
    // rebuilds the chart.
    if (m_ui.capacityChart->boundTable() != table)
        m_ui.capacityChart->bindTo(table);
    else
        m_ui.capacityChart->rebuild();
}

void ReadingStoreViews::updateStoreChoice()
{
    const bool useDatabase = m_ui.useDatabaseBox->isChecked();
    m_ui.exportButton->setEnabled(!useDatabase);
    m_ui.exportPanel->setVisible(!useDatabase);
    m_ui.exportFilePanel->setVisible(!useDatabase);
    m_stores.update(useDatabase);
}

void ReadingStoreViews::useDatabaseClicked(bool checked)
{
    // Ticked by the operator in a run without a logon: log on now. A failed
    // logon leaves the memory store active and the option unavailable.
    if (!checked || m_stores.loggedOn())
        return;
    if (logOn()) {
        // The box is read after the logon rather than before it, so its state at that moment
        // counts.
        m_stores.setLoggedOn(m_ui.useDatabaseBox->isChecked());
    } else {
        // Should unticking lead back into this method, checked is false and the guard above
        // returns at once.
        m_ui.useDatabaseBox->setChecked(false);
        m_ui.useDatabaseBox->setEnabled(false);
    }
}

bool ReadingStoreViews::logOn()
{
    return m_logon.run();
}

bool ReadingStoreViews::startupLogon()
{
    if (!logOn())
        return false;
    m_stores.setLoggedOn(m_ui.useDatabaseBox->isChecked());
    return true;
}

void ReadingStoreViews::sortByColumn(int column)
{
    if (!BatteryGrid::isReadingColumn(column))
        return;
    // The direction is taken from the title's present marker, so it must be worked out before
    // setGridSortMarker rewrites the titles.
    const ReadingOrder order{ReadingSchema::at(column),
                             nextSortDirection(m_ui.batteryGrid->columnTitle(column))};
    m_stores.sortDatabaseBy(order);
    setGridSortMarker(order, *m_ui.batteryGrid);
}
