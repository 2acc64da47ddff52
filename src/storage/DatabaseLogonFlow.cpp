/*
 * Puts together the parts of one logon and runs it: the pass phrase keys the cipher, the cipher
 * serves the credential file, and the logon gets that file, a dialog prompt and a callback for
 * messages. The parts are locals, so each run loads the pass phrase afresh, and an error thrown by
 * that load leaves before the prompt is made.
 */
#include "DatabaseLogonFlow.h"

#include "../app/Environment.h"
#include "../app/ErrorReport.h"
#include "../app/UserDialogs.h"
#include "CipherPassPhrase.h"
#include "CredentialCipher.h"
#include "CredentialFile.h"
#include "DatabaseLogon.h"
#include "DatabaseModule.h"
#include "LogonDialog.h"

bool DatabaseLogonFlow::run()
{
    const CredentialCipher cipher(CipherPassPhrase::load(m_environment));
    const CredentialFile credentials(m_environment.programDir() + QLatin1Char('/') + CredentialFile::FileName,
                                     cipher);
    LogonDialogRunner prompt(m_dialogs, m_database.OraLogonHistory, m_parent);
    DatabaseLogon logon(m_database.tSession, credentials, prompt, [this](const QString& text, bool isError) {
        m_dialogs.message(ErrorReport::Title, text,
                          isError ? UserDialogs::Icon::Error : UserDialogs::Icon::Warning);
    });
    return logon.run(ErrorReport::Title);
}
