#pragma once

#include "core/storage/OwnerOnlyFile.h"

class DatabaseModule;
class Environment;
class QWidget;
class UserDialogs;

// The database logon as the operator meets it: the credential file with the
// installation's pass phrase, the logon dialog, and messages through the
// one dialog interface. What is said without a box (a secret file made
// private) goes to `notice`.
class DatabaseLogonFlow
{
public:
    DatabaseLogonFlow(Environment& environment, UserDialogs& dialogs, DatabaseModule& database,
                      QWidget* dialogParent)
        : m_environment(environment), m_dialogs(dialogs), m_database(database), m_parent(dialogParent)
    {
    }

    void setNotice(OwnerOnlyFile::Notice notice) { m_notice = std::move(notice); }
    // True when the session is connected at the end.
    bool run();

private:
    Environment& m_environment;
    UserDialogs& m_dialogs;
    DatabaseModule& m_database;
    QWidget* m_parent;
    OwnerOnlyFile::Notice m_notice;
};
