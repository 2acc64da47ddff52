#pragma once

#include "DatabaseSession.h"
#include "LogonHistory.h"

// The database module: the program's one session and what its logon dialog
// remembers during a run.
class DatabaseModule
{
public:
    explicit DatabaseModule(const QString& programDir);

    DatabaseSession session;
    LogonHistory logonHistory;

    // A new module: disconnected, and no logon values until the logon sets them.
    void DataModuleCreate();
};
