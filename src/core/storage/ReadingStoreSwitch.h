#pragma once

#include "ReadingOrder.h"

#include <QObject>

class DatabaseReadingStore;
class MemoryReadingStore;
class ReadingStore;

// Which reading store is active: the memory table, or the database table
// once the run has logged on. Views bind to whatever it names.
class ReadingStoreSwitch : public QObject
{
    Q_OBJECT
public:
    ReadingStoreSwitch(MemoryReadingStore& memory, DatabaseReadingStore& database, QObject* parent = nullptr);

    ReadingStore* active() const { return m_active; }
    MemoryReadingStore& memory() const { return m_memory; }
    DatabaseReadingStore& database() const { return m_database; }
    bool memoryActive() const;
    bool loggedOn() const { return m_loggedOn; }

    // The option "Use ORACLE DB" changed or was loaded: bind the chosen store;
    // the database table is opened newest first only after a logon.
    void update(bool useDatabase);
    // A logon succeeded; never undone during the run.
    void setLoggedOn(bool useDatabase);

    // Reads the database table again in this order, whichever store is active.
    void sortDatabaseBy(const ReadingOrder& order);

signals:
    void activeChanged(ReadingStore* store);

private:
    MemoryReadingStore& m_memory;
    DatabaseReadingStore& m_database;
    ReadingStore* m_active = nullptr;
    bool m_loggedOn = false;
};
