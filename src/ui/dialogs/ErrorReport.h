#pragma once

#include <QString>
#include <exception>

class UserDialogs;

// The one place errors of operator actions end up: a box titled with the
// application title, error icon, OK, and the sentence rule for the full stop.
class ErrorReport
{
public:
    static inline const QString Title = QStringLiteral("QVLVavAvurir");

    explicit ErrorReport(UserDialogs& dialogs) : m_dialogs(dialogs) {}
    void report(const QString& text);
    void report(const std::exception& error);

private:
    UserDialogs& m_dialogs;
};
