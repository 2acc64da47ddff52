#pragma once

#include <QMetaType>
#include <QString>

// What the reading archive last said of itself, for those on another thread
// who show it or decide by it.
struct ArchiveState
{
    // Readings (cells, alarms) waiting for the database, and how many of
    // them only in memory.
    int waiting = 0;
    int inMemory = 0;
    // Waiting entries are being stored, a slice at a time.
    bool storing = false;
    bool retryScheduled = false;
    int retryDelayMs = 0;
    // Indexes of an older SQLite file being built beside.
    bool buildingIndexes = false;
    // The waiting file, and what the status line says (empty when all is well).
    QString waitingFile;
    QString status;

    bool operator==(const ArchiveState&) const = default;
};

Q_DECLARE_METATYPE(ArchiveState)
