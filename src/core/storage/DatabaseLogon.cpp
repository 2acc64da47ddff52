/*
 * Connects the session with the stored credentials, falls back to the prompt, and saves the values
 * that worked. A session that is already connected skips both attempts and goes straight to
 * saving.
 */
#include "DatabaseLogon.h"

#include "CredentialFile.h"
#include "DatabaseSession.h"

bool DatabaseLogon::run(const QString& clientInfo)
{
    // Needed even when connected: the record is written back below, and its password prefix comes
    // only from here.
    OracleCredentials credentials = m_credentials.read();
    if (!m_session.connected()) {
        m_session.LogonDatabase = credentials.OraDatabase;
        m_session.LogonPassword = credentials.OraPassword;
        m_session.LogonUsername = credentials.OraUser;
        m_session.ConnectAs = ConnectMode::Normal;
        // An undeciphered password skips the automatic attempt, and the prompt is given the
        // reason.
        if (credentials.passwordProblem.isEmpty()) {
            try {
                m_session.connect();
                m_session.sendClientInfo(clientInfo);
            } catch (const DatabaseError& error) {
                m_notify(error.text() + QLatin1Char('\n') + FailedText, false);
            }
        }
        // Does not run at all if the stored values connected; otherwise ends at the first success
        // or after PromptRuns prompts.
        for (int runs = 0; runs < PromptRuns && !m_session.connected(); ++runs)
            m_prompt.execute(m_session, credentials.passwordProblem);
        if (!m_session.connected())
            m_notify(FailedText, true);
    }
    if (!m_session.connected())
        return false;
    // The account this logon used goes with its password; keeping the old
    // user and database would pair the password with the wrong account.
    credentials.OraDatabase = m_session.LogonDatabase;
    credentials.OraUser = m_session.LogonUsername;
    credentials.OraPassword = m_session.LogonPassword;
    m_credentials.write(credentials);
    return true;
}
