#pragma once

#include "core/records/Alarm.h"

#include <QList>
#include <QString>

class DatabaseSession;

// The alarms VAVAVURIR_ALARMS keeps of one stack, for the Alarms page while
// it shows a stack other than the connected one.
class StoredAlarms
{
public:
    static constexpr int ReadLimitMs = 3000;

    // The newest `limit`, newest first, along the index on (stack, raised).
    // Empty while the table is not there. Throws DatabaseError.
    static QList<Alarm> latest(DatabaseSession& session, const QString& stack, int limit);
};
