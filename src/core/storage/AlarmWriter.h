#pragma once

#include "core/records/Alarm.h"

#include <QSqlDatabase>
#include <QSqlQuery>

// Writes alarms into VAVAVURIR_ALARMS inside a transaction its caller holds: a
// row when raised, its cleared time when cleared. An alarm is found again by
// its stack, its condition (its key) and the time it was raised, which no
// other alarm shares.
class AlarmWriter
{
public:
    // `what` begins the text of every error. Throws DatabaseError.
    AlarmWriter(QSqlDatabase db, const QString& what);

    // With `skipStored`, an alarm the table holds already is left out. True when written.
    bool raise(const Alarm& alarm, bool skipStored = false);
    // Fills in the cleared time; an alarm the table does not hold (raised while
    // nothing was stored) is left alone. Doing it twice changes nothing.
    void clear(const Alarm& alarm);

private:
    QSqlDatabase m_db;
    QString m_what;
    QString m_driver;
    QSqlQuery m_insert;
    QSqlQuery m_seen;
    QSqlQuery m_clear;
};
