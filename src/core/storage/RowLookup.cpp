/*
 * Keeps one prepared statement per object and reports whether it yields a row; a later call with
 * other `sql` still runs the first.
 */
#include "RowLookup.h"

#include "DatabaseSession.h"

#include <QSqlError>

bool RowLookup::holds(const QString& sql, const QVariantList& values)
{
    if (!m_prepared) {
        if (!m_query.prepare(sql))
            throw DatabaseError::of(m_what, m_query.lastError());
        m_prepared = true;
    }
    for (const QVariant& value : values)
        m_query.addBindValue(value);
    if (!m_query.exec())
        throw DatabaseError::of(m_what, m_query.lastError());
    const bool there = m_query.next();
    // Closes the result, so the kept statement does not stay open between calls.
    m_query.finish();
    return there;
}
