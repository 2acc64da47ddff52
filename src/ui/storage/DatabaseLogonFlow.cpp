/*
 * Builds the parts of one database logon anew for each run and reports whether it succeeded,
 * sending messages to the dialog interface as errors or warnings.
 */
#include "DatabaseLogonFlow.h"

#include "ground/Environment.h"
#include "ui/dialogs/ErrorReport.h"
#include "ui/dialogs/UserDialogs.h"
#include "core/storage/CipherPassPhrase.h"
#include "core/storage/CredentialCipher.h"
#include "core/storage/CredentialFile.h"
#include "core/storage/DatabaseLogon.h"
#include "core/storage/DatabaseModule.h"
#include "LogonDialog.h"

bool DatabaseLogonFlow::run()
{
    // The notice handler is passed on here and to the credential file, so setNotice has to come
    // before run() for it to take effect.
    const CredentialCipher cipher(CipherPassPhrase::load(m_environment, m_notice));
    const CredentialFile credentials(m_environment.programDir() + QLatin1Char('/') + CredentialFile::FileName,
                                     cipher, m_notice);
    LogonDialogRunner prompt(m_dialogs, m_database.logonHistory, m_parent);
    DatabaseLogon logon(m_database.session, credentials, prompt, [this](const QString& text, bool isError) {
        m_dialogs.message(ErrorReport::Title, text,
                          isError ? UserDialogs::Icon::Error : UserDialogs::Icon::Warning);
    });
    return logon.run(ErrorReport::Title);
}
