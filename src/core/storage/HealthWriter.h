#pragma once

#include "HealthSchema.h"
#include "RowLookup.h"

#include <QSqlDatabase>
#include <QSqlQuery>

// Writes health rows into VAVAVURIR_HEALTH inside a transaction its caller holds.
class HealthWriter
{
public:
    // `what` begins the text of every error. Throws DatabaseError.
    HealthWriter(QSqlDatabase db, const QString& what);

    // With `skipStored`, a row the database holds already (the same listing
    // of the same module at the same time) is left out. True when written.
    bool write(const HealthRecord& record, bool skipStored = false);

private:
    bool isStored(const HealthRecord& record, const QVariant& time);

    QString m_what;
    QString m_driver;
    QSqlQuery m_insert;
    RowLookup m_seen;
    bool m_insertPrepared = false;
};
