/*
 * Reduces an exception to text, an AppError by its own text() and others by what() read in the
 * local encoding, and shows it.
 */
#include "ErrorReport.h"

#include "ground/AppError.h"
#include "ground/ErrorText.h"
#include "UserDialogs.h"

void ErrorReport::report(const QString& text)
{
    m_dialogs.message(Title, withFullStop(text), UserDialogs::Icon::Error);
}

void ErrorReport::report(const std::exception& error)
{
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        report(appError->text());
    else
        report(QString::fromLocal8Bit(error.what()));
}
