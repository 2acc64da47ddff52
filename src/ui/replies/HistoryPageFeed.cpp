/*
 * Feeds the History page from whichever store is active. The page asks for its readings, cells and
 * health through callbacks that look at the store switch on each call, so nothing here reacts to a
 * switch of store. Module tables from the monitor go into the run's history even while the
 * database is active.
 */
#include "HistoryPageFeed.h"

#include "core/storage/ReadingStoreSwitch.h"
#include "HistoryPage.h"
#include "ui/pictures/PictureIndex.h"
#include "core/monitor/StackMonitor.h"

#include <QTabWidget>

void HistoryPageFeed::setStack(const QString& stack)
{
    // Setting the same stack again stops here, so the page is not told of readings for nothing.
    if (m_database.stack() == stack)
        return;
    m_database.setStack(stack);
    m_cells.setStack(stack);
    m_health.setStack(stack);
    m_page->readingsAdded();
}

HistoryPageFeed::HistoryPageFeed(QTabWidget* pages, const ReadingStoreSwitch& stores,
                                 DatabaseSession& database, const StackMonitor& monitor,
                                 const Environment& environment, QObject* parent)
    : QObject(parent), m_database(database), m_cells(database), m_health(database)
{
    m_page = new HistoryPage(
        [this, &stores]() -> ReadingHistory* {
            return stores.memoryActive() ? static_cast<ReadingHistory*>(&m_run) : &m_database;
        },
        environment, pages);
    m_page->setCellSource([this, &stores]() { return stores.memoryActive() ? nullptr : &m_cells; });
    m_page->setHealthSource([this, &stores]() { return stores.memoryActive() ? nullptr : &m_health; });
    PictureIndex::set(m_page, 69);
    pages->addTab(m_page, QStringLiteral("History"));
    // The page is the connection's context, so the connection ends with it and the lambda cannot
    // reach a deleted page.
    connect(&monitor, &StackMonitor::updated, m_page, [this](const StackUpdate& update) {
        if (const auto* table = update.content<ModuleTableReading>()) {
            m_run.add(table->modules);
            m_page->readingsAdded();
        } else if ((update.content<CellTable>() || update.content<ModuleStats>() ||
                    update.content<SystemHealth>()) &&
                   m_page->showing() != HistoryPage::Show::Charge) {
            m_page->readingsAdded();
        }
    });
}
