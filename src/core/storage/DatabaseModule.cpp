/*
 * Builds the module around its session and starts it with blank logon values.
 */
#include "DatabaseModule.h"

DatabaseModule::DatabaseModule(const QString& programDir) : session(programDir)
{
    DataModuleCreate();
}

void DatabaseModule::DataModuleCreate()
{
    session.LogonDatabase.clear();
    session.LogonUsername.clear();
    session.LogonPassword.clear();
}
