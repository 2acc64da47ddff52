#pragma once

#include "core/storage/DatabaseLogon.h"
#include "core/storage/DatabaseSession.h"
#include "core/storage/LogonHistory.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class UserDialogs;

// "DAVUvurur Oracle Logon": user, password, database and connect mode.
class LogonDialog : public QDialog
{
    Q_OBJECT
public:
    LogonDialog(const LogonHistory& history, const QStringList& knownDatabases, QWidget* parent = nullptr);

    void setValues(const QString& user, const QString& password, const QString& database, ConnectMode mode);
    // Why the operator is asked, above the fields; hidden when empty.
    void setReason(const QString& reason);
    QString reason() const;
    QString user() const;
    QString password() const;
    QString database() const;
    ConnectMode mode() const;

    QComboBox* historyList() const { return m_history; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QComboBox* databaseList() const { return m_database; }
    QComboBox* modeList() const { return m_mode; }

private:
    const LogonHistory& m_entries;
    QLabel* m_reason;
    QComboBox* m_history;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QComboBox* m_database;
    QComboBox* m_mode;
};

// Runs the logon dialog: OK tries the values; a refusal shows the database's
// text and the dialog again, at most Retries more times per run.
class LogonDialogRunner : public LogonPrompt
{
public:
    static constexpr int Retries = 3;
    LogonDialogRunner(UserDialogs& dialogs, LogonHistory& history, QWidget* parent)
        : m_dialogs(dialogs), m_history(history), m_parent(parent)
    {
    }
    void execute(DatabaseSession& session, const QString& reason) override;

private:
    UserDialogs& m_dialogs;
    LogonHistory& m_history;
    QWidget* m_parent;
};
