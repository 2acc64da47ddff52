#pragma once

#include "DatabaseSession.h"

#include <QList>
#include <QString>

struct LogonHistoryEntry
{
    QString user;
    QString database;
    ConnectMode mode = ConnectMode::Normal;
    bool operator==(const LogonHistoryEntry&) const = default;
};

// Successful dialog logons of this run, newest first, without passwords;
// kept in memory only.
class LogonHistory
{
public:
    static constexpr int MaxEntries = 6;
    void add(const LogonHistoryEntry& entry);
    const QList<LogonHistoryEntry>& entries() const { return m_entries; }

private:
    QList<LogonHistoryEntry> m_entries;
};
