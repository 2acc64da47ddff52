#pragma once

#include "ui/dialogs/UserDialogs.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

// Answers message boxes and modal dialogs for tests: every message is
// recorded, every dialog is handed to the next scripted answer (or rejected).
class ScriptedDialogs : public UserDialogs
{
public:
    struct Message
    {
        QString title;
        QString text;
        Icon icon;
    };
    using DialogAnswer = std::function<int(QDialog&)>;

    void message(const QString& title, const QString& text, Icon icon) override;
    int exec(QDialog& dialog) override;

    void answerNext(DialogAnswer answer) { m_answers.append(std::move(answer)); }
    QList<Message> messages;
    int dialogsShown = 0;

private:
    QList<DialogAnswer> m_answers;
};
