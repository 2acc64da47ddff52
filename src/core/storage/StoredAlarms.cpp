/*
 * Builds a SELECT from the alarm schema, runs it for one stack under a time limit and turns each
 * row into an Alarm. The column definitions drive both halves: they name what is fetched and carry
 * the setters that fill the fields.
 */
#include "StoredAlarms.h"

#include "AlarmSchema.h"
#include "DatabaseSession.h"
#include "ReadingPageQuery.h"
#include "ReadingSchema.h"

#include <QSqlError>
#include <QSqlQuery>

QList<Alarm> StoredAlarms::latest(DatabaseSession& session, const QString& stack, int limit)
{
    // Read on the window's thread: bounded as the store's pages are.
    const auto watched = session.watch(ReadLimitMs);
    QSqlDatabase db = session.database();
    // A session that is not connected gives an empty list as well, while a query that fails
    // throws.
    if (!session.connected() || !db.tables().contains(AlarmSchema::Table, Qt::CaseInsensitive))
        return {};
    QStringList columns;
    QList<const AlarmColumnDef*> read;
    for (const AlarmColumnDef& def : AlarmSchema::columns()) {
        // The identifier is fetched even without a setter, because the row loop writes it itself;
        // other columns lacking one are left out.
        if (def.setValue || def.type == AlarmColumnDef::Type::Identifier) {
            columns << def.sqlName;
            // Grows in step with `columns`, so read[i] describes the value at position i of a row.
            read << &def;
        }
    }
    const ReadingPageQuery::Dialect dialect = ReadingPageQuery::Dialect::forDriver(db.driverName());
    const QString raised = AlarmSchema::sqlName(AlarmColumn::Raised);
    const QString id = AlarmSchema::sqlName(AlarmColumn::Id);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Alarms raised at the same moment are ordered by identifier, so the limit cuts at a definite
    // row. A limit of 50 ends the text with LIMIT 50 or FETCH FIRST 50 ROWS ONLY, as the driver's
    // dialect asks.
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4 DESC, %5 DESC %6")
                      .arg(columns.join(QStringLiteral(", ")), AlarmSchema::Table,
                           AlarmSchema::sqlName(AlarmColumn::Stack), raised, id,
                           dialect.limitClause ? QStringLiteral("LIMIT %1").arg(limit)
                                               : QStringLiteral("FETCH FIRST %1 ROWS ONLY").arg(limit)));
    query.addBindValue(ReadingSchema::stackValue(stack));
    if (!query.exec())
        throw DatabaseError::of(QStringLiteral("Cannot read the alarms of the stack ") + stack,
                                query.lastError());
    QList<Alarm> alarms;
    while (query.next()) {
        Alarm alarm;
        for (int i = 0; i < read.size(); ++i) {
            const AlarmColumnDef& def = *read[i];
            QVariant value = query.value(i);
            if (def.type == AlarmColumnDef::Type::Identifier) {
                alarm.id = value.toLongLong();
                // Must skip the setter call below, which this column may not have.
                continue;
            }
            // SQLite keeps times as ISO text.
            if (def.type == AlarmColumnDef::Type::DateTime && value.typeId() == QMetaType::QString)
                value = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
            def.setValue(alarm, value);
        }
        alarms << alarm;
    }
    return alarms;
}
