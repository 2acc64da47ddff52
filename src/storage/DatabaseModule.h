#pragma once

#include "DatabaseSession.h"
#include "LogonHistory.h"

// The database module: the program's one session and what its logon dialog
// remembers during a run.
class DM_GlobalSession
{
public:
    explicit DM_GlobalSession(const QString& programDir);

    DatabaseSession tSession;
    LogonHistory OraLogonHistory;

    // A new module: disconnected, and no logon values until the logon sets them.
    void DataModuleCreate();
};
