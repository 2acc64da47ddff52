#pragma once

#include <QString>

class QDialog;
class QWidget;

// Every message box and modal dialog goes through here, so tests can answer
// them instead of leaving a modal window waiting.
class UserDialogs
{
public:
    enum class Icon { None, Information, Warning, Error };

    virtual ~UserDialogs() = default;
    virtual void message(const QString& title, const QString& text, Icon icon) = 0;
    // Runs the dialog modally; returns its result (QDialog::Accepted / Rejected).
    virtual int exec(QDialog& dialog) = 0;
};

class QtUserDialogs : public UserDialogs
{
public:
    explicit QtUserDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void message(const QString& title, const QString& text, Icon icon) override;
    int exec(QDialog& dialog) override;

private:
    QWidget* m_parent;
};
