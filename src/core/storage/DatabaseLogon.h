#pragma once

#include <QString>
#include <functional>

class CredentialFile;
class DatabaseSession;

// Asks the operator for logon values and tries them on the session; may
// show itself several times. The session's Connected tells the outcome.
// `reason`, when not empty, says why the operator is asked.
class LogonPrompt
{
public:
    virtual ~LogonPrompt() = default;
    virtual void execute(DatabaseSession& session, const QString& reason) = 0;
};

// Logs the session on: silently with the credential file's values first, then
// through the logon prompt, up to four times. A stored password that does not
// decipher is never sent: the prompt comes at once and says why. After a
// successful logon the credential file is written with the values that logon used.
class DatabaseLogon
{
public:
    static constexpr int PromptRuns = 4;
    static inline const QString FailedText = QStringLiteral("ORACLE DB logon failed!");

    // `notify(text, isError)` shows a message to the operator.
    using Notify = std::function<void(const QString& text, bool isError)>;

    DatabaseLogon(DatabaseSession& session, const CredentialFile& credentials, LogonPrompt& prompt,
                  Notify notify)
        : m_session(session), m_credentials(credentials), m_prompt(prompt), m_notify(std::move(notify))
    {
    }

    bool run(const QString& clientInfo);

private:
    DatabaseSession& m_session;
    const CredentialFile& m_credentials;
    LogonPrompt& m_prompt;
    Notify m_notify;
};
