/*
 * Creates the session for the program directory and starts it with blank logon values.
 */
#include "DatabaseModule.h"

DM_GlobalSession::DM_GlobalSession(const QString& programDir) : tSession(programDir)
{
    DataModuleCreate();
}

void DM_GlobalSession::DataModuleCreate()
{
    tSession.LogonDatabase.clear();
    tSession.LogonUsername.clear();
    tSession.LogonPassword.clear();
}
