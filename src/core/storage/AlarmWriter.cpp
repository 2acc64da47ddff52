/*
 * Stores alarms through three statements that are prepared once and then run again for each alarm:
 * an insert, a test for an existing row and an update of the cleared time. Values are bound by
 * position, so the order of the addBindValue() calls must follow the order of the placeholders in
 * the constructor. Texts used to find a row go through AlarmSchema::text(), the same way as they
 * were inserted, so a text cut to its column's width still matches. Failures are thrown as
 * DatabaseError.
 */
#include "AlarmWriter.h"

#include "AlarmSchema.h"
#include "DatabaseSession.h"
#include "ReadingSchema.h"
#include "ReadingWriter.h"

#include <QSqlError>

namespace {

QString name(AlarmColumn column)
{
    return AlarmSchema::sqlName(column);
}
} // namespace

AlarmWriter::AlarmWriter(QSqlDatabase db, const QString& what)
    : m_db(db), m_what(what), m_driver(db.driverName()), m_insert(db), m_seen(db), m_clear(db)
{
    // The identifier is left out of the INSERT, and raise() skips it as well. Both loop over the
    // same list, which keeps each value beside its placeholder.
    QStringList columns;
    for (const AlarmColumnDef& def : AlarmSchema::columns()) {
        if (def.type != AlarmColumnDef::Type::Identifier)
            columns << def.sqlName;
    }
    // Shared by the test and the update, which therefore both bind stack, key and raised time in
    // this order.
    const QString where =
        QStringLiteral(" WHERE %1 = ? AND %2 = ? AND %3 = ?")
            .arg(name(AlarmColumn::Stack), name(AlarmColumn::Key), name(AlarmColumn::Raised));
    if (!m_insert.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(AlarmSchema::Table, columns.join(QStringLiteral(", ")),
                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")))) ||
        !m_seen.prepare(QStringLiteral("SELECT 1 FROM %1").arg(AlarmSchema::Table) + where) ||
        !m_clear.prepare(
            QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?")
                .arg(AlarmSchema::Table, name(AlarmColumn::Cleared), name(AlarmColumn::ClearedOffset)) +
            where)) {
        // The chain above stops at the first statement that fails, so the first valid error found
        // here is the one that stopped it.
        const QSqlError error =
            m_insert.lastError().isValid() ? m_insert.lastError()
                                           : (m_seen.lastError().isValid() ? m_seen.lastError() : m_clear.lastError());
        throw DatabaseError::of(m_what, error);
    }
}

bool AlarmWriter::raise(const Alarm& alarm, bool skipStored)
{
    const QVariant raised = ReadingWriter::boundTime(m_driver, alarm.raised);
    if (skipStored) {
        m_seen.addBindValue(AlarmSchema::text(alarm, AlarmColumn::Stack));
        m_seen.addBindValue(AlarmSchema::text(alarm, AlarmColumn::Key));
        m_seen.addBindValue(raised);
        if (!m_seen.exec())
            throw DatabaseError::of(m_what, m_seen.lastError());
        const bool there = m_seen.next();
        // Ends the result set so that the prepared statement can be run again for the next alarm.
        m_seen.finish();
        if (there)
            return false;
    }
    for (const AlarmColumnDef& def : AlarmSchema::columns()) {
        switch (def.type) {
        case AlarmColumnDef::Type::Identifier:
            break;
        case AlarmColumnDef::Type::DateTime: {
            const QDateTime time = def.value(alarm).toDateTime();
            // Still active: no time, NULL whatever the driver.
            m_insert.addBindValue(time.isValid() ? ReadingWriter::boundTime(m_driver, time)
                                                 : QVariant(QMetaType(QMetaType::QDateTime)));
            break;
        }
        case AlarmColumnDef::Type::Text:
            m_insert.addBindValue(AlarmSchema::text(alarm, def.column));
            break;
        case AlarmColumnDef::Type::Offset:
            m_insert.addBindValue(def.value(alarm));
            break;
        }
    }
    if (!m_insert.exec())
        throw DatabaseError::of(m_what, m_insert.lastError());
    m_insert.finish();
    return true;
}

void AlarmWriter::clear(const Alarm& alarm)
{
    // The two values of SET come first, then the three of WHERE. An UPDATE that finds no row still
    // succeeds, so an alarm that was not stored raises no error.
    m_clear.addBindValue(ReadingWriter::boundTime(m_driver, alarm.cleared));
    m_clear.addBindValue(ReadingSchema::offsetOf(alarm.cleared));
    m_clear.addBindValue(AlarmSchema::text(alarm, AlarmColumn::Stack));
    m_clear.addBindValue(AlarmSchema::text(alarm, AlarmColumn::Key));
    m_clear.addBindValue(ReadingWriter::boundTime(m_driver, alarm.raised));
    if (!m_clear.exec())
        throw DatabaseError::of(m_what, m_clear.lastError());
    m_clear.finish();
}
