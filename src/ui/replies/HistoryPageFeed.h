#pragma once

#include "core/storage/CellHistory.h"
#include "core/storage/DatabaseHistory.h"
#include "core/storage/HealthHistory.h"
#include "core/storage/RunHistory.h"

#include <QObject>

class DatabaseSession;
class Environment;
class HistoryPage;
class ReadingStoreSwitch;
class StackMonitor;
class QTabWidget;

// The page "History" and what it reads: this run's readings while the memory
// store is active (it keeps only the latest reply), the database otherwise.
// The cells and the health listings have a history only in the database.
class HistoryPageFeed : public QObject
{
    Q_OBJECT
public:
    // Adds the page to `pages` as its last tab.
    HistoryPageFeed(QTabWidget* pages, const ReadingStoreSwitch& stores, DatabaseSession& database,
                    const StackMonitor& monitor, const Environment& environment,
                    QObject* parent = nullptr);

    HistoryPage* page() const { return m_page; }
    // Whose readings, cells and health the database's history shows.
    void setStack(const QString& stack);
    CellHistory& cells() { return m_cells; }

private:
    RunHistory m_run;
    DatabaseHistory m_database;
    CellHistory m_cells;
    HealthHistory m_health;
    HistoryPage* m_page;
};
