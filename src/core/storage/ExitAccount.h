#pragma once

#include <QString>

// What became of the waiting readings when the program ended: how many wait
// for the next start (and where), how many are lost and why.
struct ExitAccount
{
    int waiting = 0;
    QString waitingFile;
    int lost = 0;
    QString lostWhy;
    // The archive's thread did not end in time and was left behind.
    bool abandoned = false;

    // One line for the journal or the terminal; empty when nothing waits or is lost.
    QString text() const
    {
        QString line;
        if (waiting > 0)
            line = QStringLiteral("%1 reading(s) wait for the database in %2; they are stored at the next start")
                       .arg(waiting)
                       .arg(waitingFile);
        if (lost > 0)
            line += (line.isEmpty() ? QString() : QStringLiteral("; ")) +
                    QStringLiteral("%1 reading(s) lost: %2").arg(lost).arg(lostWhy);
        return line;
    }
};
