#pragma once

#include "WaitingNotice.h"

#include <QList>
#include <QString>
class Notifier;

// The notices still waiting at the end, kept in one file for the next start:
// written whole or not at all, at most a queue's bound of them, and never a
// secret (alarms and channel kinds only).
class WaitingNoticeFile
{
public:
    explicit WaitingNoticeFile(const QString& path) : m_path(path) {}

    const QString& path() const { return m_path; }
    // The file holds `waiting`; none leaves it as it is. Throws AppError naming the file.
    void save(const QList<WaitingNotice>& waiting) const;
    // The same for the end: how many wait and where, "they are sent `when`",
    // or what is lost when the file cannot be written; empty when none wait.
    QString keep(const QList<WaitingNotice>& waiting, const QString& when) const;

    struct Taken
    {
        QList<WaitingNotice> notices;
        // Empty, or what went wrong with the file, for the journal.
        QString problem;
    };
    // What the file holds, at most `bound` notices, the file taken away so
    // that they are sent once. A damaged file is set aside beside it.
    Taken take(int bound) const;
    // take() into `notifier`, within its bound: how many are queued, in a
    // line (empty when none); what was wrong with the file in `problem`.
    QString restore(Notifier& notifier, QString* problem) const;
    QString damagedPath() const { return m_path + QStringLiteral(".damaged"); }

private:
    QString m_path;
};
