/*
 * Shows nothing itself: messages are stored, and each dialog uses up one queued answer, removed
 * before it runs.
 */
#include "ScriptedDialogs.h"

void ScriptedDialogs::message(const QString& title, const QString& text, Icon icon)
{
    messages.append({title, text, icon});
}

int ScriptedDialogs::exec(QDialog& dialog)
{
    ++dialogsShown;
    if (m_answers.isEmpty())
        return QDialog::Rejected;
    DialogAnswer answer = m_answers.takeFirst();
    return answer(dialog);
}
