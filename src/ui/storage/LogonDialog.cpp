/*
 * Asks the operator for logon values and tries them on a database session until it connects, the
 * operator cancels or the showings run out. LogonDialogRunner::execute makes a new dialog for each
 * try, fills it from the session, writes the answers back and connects. The session's logon fields
 * thus carry the values from one try to the next. The caller learns the outcome from
 * session.connected(), since execute returns nothing.
 */
#include "LogonDialog.h"

#include "ui/dialogs/ErrorReport.h"
#include "ui/dialogs/UserDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The order must follow the values of ConnectMode: the mode is cast to an index into this list and
// into the combo box filled from it, and mode() casts the index back.
const QStringList ModeNames = {"Normal", "SYSDBA", "SYSOPER"};
}

// The history is held by reference and read again when a row is picked. It must outlive the dialog
// and keep its order meanwhile, since the row number is the index into entries().
LogonDialog::LogonDialog(const LogonHistory& history, const QStringList& knownDatabases, QWidget* parent)
    : QDialog(parent), m_entries(history), m_reason(new QLabel(this)), m_history(new QComboBox(this)),
      m_user(new QLineEdit(this)), m_password(new QLineEdit(this)), m_database(new QComboBox(this)),
      m_mode(new QComboBox(this))
{
    setObjectName(QStringLiteral("OraLogon"));
    setWindowTitle(QStringLiteral("DAVUvurur Oracle Logon"));
    m_reason->setObjectName(QStringLiteral("LogonReason"));
    m_reason->setAccessibleName(QStringLiteral("Why the logon asks"));
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_reason->hide();
    m_history->setObjectName(QStringLiteral("LogonHistory"));
    m_history->setAccessibleName(QStringLiteral("Logon history"));
    m_history->setPlaceholderText(history.entries().isEmpty() ? QStringLiteral("(no logon yet)") : QString());
    for (const LogonHistoryEntry& e : history.entries())
        m_history->addItem(QStringLiteral("%1@%2 (%3)").arg(e.user, e.database, ModeNames[int(e.mode)]));
    // A combo box selects its first row when it is filled; without this a past logon would look
    // chosen while the fields hold other values.
    m_history->setCurrentIndex(-1);
    m_history->setEnabled(!history.entries().isEmpty());
    // The signal comes for a choice by the operator, not for setCurrentIndex, so the reset above
    // does not fill the fields.
    connect(m_history, &QComboBox::activated, this, [this](int index) {
        const LogonHistoryEntry& e = m_entries.entries()[index];
        // The password is emptied so that one typed for another user is not kept. The focus then
        // goes to the password even where setValues would have put it on an empty user name.
        setValues(e.user, QString(), e.database, e.mode);
        m_password->setFocus();
    });
    m_user->setObjectName(QStringLiteral("UserEdit"));
    m_user->setAccessibleName(QStringLiteral("User name"));
    m_password->setObjectName(QStringLiteral("PasswordEdit"));
    m_password->setAccessibleName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_database->setObjectName(QStringLiteral("DatabaseList"));
    m_database->setAccessibleName(QStringLiteral("Database"));
    m_database->setEditable(true);
    m_database->addItems(knownDatabases);
    m_database->setToolTip(
        QStringLiteral("sqlite:FILE, postgresql://HOST[:PORT]/DBNAME, odbc:DSN or an Oracle name"));
    m_mode->setObjectName(QStringLiteral("ConnectModeList"));
    m_mode->setAccessibleName(QStringLiteral("Connect as"));
    m_mode->addItems(ModeNames);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&History:"), m_history);
    form->addRow(QStringLiteral("&User name:"), m_user);
    form->addRow(QStringLiteral("&Password:"), m_password);
    form->addRow(QStringLiteral("&Database:"), m_database);
    form->addRow(QStringLiteral("Connect &as:"), m_mode);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_reason);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void LogonDialog::setValues(const QString& user, const QString& password, const QString& database,
                            ConnectMode mode)
{
    m_user->setText(user);
    m_password->setText(password);
    m_database->setCurrentText(database);
    m_mode->setCurrentIndex(int(mode));
    (m_user->text().isEmpty() ? m_user : m_password)->setFocus();
}

void LogonDialog::setReason(const QString& reason)
{
    m_reason->setText(reason);
    m_reason->setVisible(!reason.isEmpty());
}

QString LogonDialog::reason() const
{
    return m_reason->text();
}

QString LogonDialog::user() const
{
    return m_user->text().trimmed();
}

QString LogonDialog::password() const
{
    return m_password->text();
}

QString LogonDialog::database() const
{
    return m_database->currentText().trimmed();
}

ConnectMode LogonDialog::mode() const
{
    // A combo box without a selection reports -1; that counts as the first mode.
    return ConnectMode(std::max(0, m_mode->currentIndex()));
}

void LogonDialogRunner::execute(DatabaseSession& session, const QString& reason)
{
    // With Retries at 3, showing runs from 0 to 3: one first dialog and three more. A session that
    // is already connected shows none.
    for (int showing = 0; showing <= Retries && !session.connected(); ++showing) {
        QStringList known;
        // Several users may have logged on to one database; each name is offered once, in the
        // order of the history.
        for (const LogonHistoryEntry& e : m_history.entries())
            if (!known.contains(e.database))
                known << e.database;
        LogonDialog dialog(m_history, known, m_parent);
        dialog.setValues(session.LogonUsername, session.LogonPassword, session.LogonDatabase,
                         ConnectMode::Normal);
        dialog.setReason(reason);
        // Cancel leaves the session's logon fields as they were before this showing.
        if (m_dialogs.exec(dialog) != QDialog::Accepted)
            return;
        session.LogonUsername = dialog.user();
        session.LogonPassword = dialog.password();
        session.LogonDatabase = dialog.database();
        session.ConnectAs = dialog.mode();
        try {
            // A refusal arrives as a DatabaseError and skips the history entry, so a refused logon
            // is not remembered. Other exceptions leave execute and are the caller's to handle.
            session.connect();
            m_history.add({session.LogonUsername, session.LogonDatabase, session.ConnectAs});
        } catch (const DatabaseError& error) {
            m_dialogs.message(ErrorReport::Title, error.text(), UserDialogs::Icon::Error);
        }
    }
}
