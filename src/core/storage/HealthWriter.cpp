/*
 * Stores a health record as one row, with an INSERT built from HealthSchema's column list. On
 * request write() first looks for the row by stack, listing, module and time, and returns false
 * when it is there. The statement is prepared at the first insert and reused for later records.
 * Its text and its bound values both follow the order of HealthSchema::columns().
 */
#include "HealthWriter.h"

#include "DatabaseSession.h"
#include "ReadingSchema.h"
#include "ReadingWriter.h"

#include <QSqlError>

HealthWriter::HealthWriter(QSqlDatabase db, const QString& what)
    : m_what(what), m_driver(db.driverName()), m_insert(db), m_seen(db, what)
{
}

bool HealthWriter::isStored(const HealthRecord& record, const QVariant& time)
{
    // Along the history index: stack, listing, module, time.
    return m_seen.holds(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 = ? AND %4 = ? AND %5 = ?")
                            .arg(HealthSchema::Table, HealthSchema::sqlName(HealthColumn::Stack),
                                 HealthSchema::sqlName(HealthColumn::Listing),
                                 HealthSchema::sqlName(HealthColumn::Module),
                                 HealthSchema::sqlName(HealthColumn::Created)),
                        {ReadingSchema::stackValue(record.stack), HealthSchema::listingName(record.listing),
                         record.module, time});
}

bool HealthWriter::write(const HealthRecord& record, bool skipStored)
{
    // One converted time serves both the lookup and the insert, so a row is sought by the same
    // value it would be stored with.
    const QVariant time = ReadingWriter::boundTime(m_driver, record.readAt);
    if (skipStored && isStored(record, time))
        return false;
    if (!m_insertPrepared) {
        QStringList columns;
        for (const HealthColumnDef& def : HealthSchema::columns())
            columns << def.sqlName;
        if (!m_insert.prepare(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(HealthSchema::Table, columns.join(QStringLiteral(", ")),
                         QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")))))
            throw DatabaseError::of(m_what, m_insert.lastError());
        // Set only after prepare() succeeded, so a failed attempt is made again at the next write.
        m_insertPrepared = true;
    }
    // addBindValue() binds by position, so each column must bind exactly one value, an empty one
    // included; leaving one out would shift those after it.
    for (const HealthColumnDef& def : HealthSchema::columns()) {
        switch (def.type) {
        case HealthColumnDef::Type::DateTime:
            m_insert.addBindValue(time);
            break;
        case HealthColumnDef::Type::Listing:
            m_insert.addBindValue(HealthSchema::listingName(record.listing));
            break;
        case HealthColumnDef::Type::Stack:
            m_insert.addBindValue(ReadingSchema::stackValue(record.stack));
            break;
        case HealthColumnDef::Type::Offset:
            m_insert.addBindValue(ReadingSchema::offsetOf(record.readAt));
            break;
        // The module, the counts and the percents, with an empty variant stored as NULL.
        default:
            m_insert.addBindValue(HealthSchema::value(def, record));
        }
    }
    if (!m_insert.exec())
        throw DatabaseError::of(m_what, m_insert.lastError());
    // Releases the finished execution but keeps the statement prepared for the next record.
    m_insert.finish();
    return true;
}
