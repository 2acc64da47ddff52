#pragma once

#include <QString>
#include <stdexcept>

// Every failure travels as an AppError carrying the text the operator will read;
// one place (ErrorReport) turns it into a message.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};
