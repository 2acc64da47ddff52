/*
 * Turns readings into INSERT statements with positional placeholders. write() stores them one by
 * one because it reports an identifier for each, while writeAll() packs several rows into a
 * statement and reports none. Both cut the texts to the database's limits first and share bind(),
 * whose order of values must match the column order of insertText(). Errors are thrown as
 * DatabaseError, and ending the transaction is left to the caller.
 */
#include "ReadingWriter.h"

#include "DatabaseSession.h"
#include "ReadingSchema.h"

#include <QSqlError>

// m_returning is computed from m_driver, so m_driver has to stay declared before it in the class.
ReadingWriter::ReadingWriter(QSqlDatabase db, const QString& what)
    : m_db(db), m_what(what), m_driver(db.driverName()), m_returning(m_driver == QLatin1String("QPSQL")),
      m_insert(db), m_seen(db, what)
{
    QString text = insertText(1);
    if (m_returning)
        text += QStringLiteral(" RETURNING ") + ReadingSchema::sqlName(ReadingColumn::Id);
    if (!m_insert.prepare(text))
        throw DatabaseError::of(m_what, m_insert.lastError());
}

QString ReadingWriter::insertText(int rows) const
{
    QStringList columns;
    for (const ReadingColumnDef& def : ReadingSchema::columns()) {
        if (def.type != ReadingColumnDef::Type::Identifier)
            columns << def.sqlName;
    }
    // bind() adds the stack and the offset last as well; a change of order here must be made there
    // too.
    columns << ReadingSchema::StackColumn << ReadingSchema::OffsetColumn;
    const QString row = QLatin1Char('(') +
                        QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                        QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(ReadingSchema::Table, columns.join(QStringLiteral(", ")),
             QStringList(rows, row).join(QStringLiteral(", ")));
}

void ReadingWriter::bind(QSqlQuery& query, const ModuleReading& reading)
{
    for (const ReadingColumnDef& def : ReadingSchema::columns()) {
        if (def.type == ReadingColumnDef::Type::DateTime)
            query.addBindValue(boundTime(m_driver, reading.created));
        else if (def.type == ReadingColumnDef::Type::Text)
            query.addBindValue(reading.*def.text);
    }
    query.addBindValue(ReadingSchema::stackValue(reading.stack));
    query.addBindValue(ReadingSchema::offsetOf(reading.created));
}

QSqlQuery& ReadingWriter::insertOf(int rows)
{
    // Keyed by the number of rows, since each number needs its own text. A map keeps the returned
    // reference valid when further statements are added.
    auto found = m_inserts.find(rows);
    if (found == m_inserts.end()) {
        found = m_inserts.emplace(rows, QSqlQuery(m_db)).first;
        if (!found->second.prepare(insertText(rows)))
            throw DatabaseError::of(m_what, found->second.lastError());
    }
    return found->second;
}

void ReadingWriter::writeAll(const QList<ModuleReading>& readings)
{
    // Several rows to a VALUES list where the database is known to take them.
    const bool manyRows = m_driver == QLatin1String("QSQLITE") || m_driver == QLatin1String("QPSQL");
    const int perStatement = manyRows ? RowsPerStatement : 1;
    for (qsizetype first = 0; first < readings.size(); first += perStatement) {
        // The last statement takes what is left: 150 readings go as 64, 64 and 22, which prepares
        // two statements, one for 64 rows and one for 22.
        const int rows = int(std::min<qsizetype>(perStatement, readings.size() - first));
        QSqlQuery& query = insertOf(rows);
        // Each call adds one row's values behind those of the row before, filling the placeholders
        // from left to right.
        for (qsizetype i = first; i < first + rows; ++i)
            bind(query, ReadingSchema::cut(readings[i], StoreKind::Database));
        if (!query.exec())
            throw DatabaseError::of(m_what, query.lastError());
        query.finish();
    }
}

QVariant ReadingWriter::boundTime(const QString& driverName, const QVariant& time)
{
    // The time as the site's clock showed it, whatever zone the server or the
    // driver would convert a time to; its offset is kept beside it.
    const bool asText = driverName == QLatin1String("QSQLITE") || driverName == QLatin1String("QPSQL");
    // The text carries milliseconds but no offset. A null time is passed on as it is, and so is
    // any time for other drivers.
    if (asText && !time.isNull())
        return time.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return time;
}

bool ReadingWriter::isStored(const ModuleReading& reading, const QVariant& time)
{
    // Along the history index: stack, unit, time.
    return m_seen.holds(QStringLiteral("SELECT 1 FROM %1 WHERE %4 = ? AND %3 = ? AND %2 = ?")
                            .arg(ReadingSchema::Table, ReadingSchema::sqlName(ReadingColumn::Created),
                                 ReadingSchema::sqlName(ReadingColumn::Unit), ReadingSchema::StackColumn),
                        {ReadingSchema::stackValue(reading.stack), reading.moduleText, time});
}

QList<QVariant> ReadingWriter::write(const QList<ModuleReading>& reply, bool skipStored, bool* written)
{
    QList<QVariant> ids;
    ids.reserve(reply.size());
    for (const ModuleReading& given : reply) {
        // Cut before the lookup, so that isStored() compares the text as the table holds it; an
        // uncut text could miss its own stored row.
        const ModuleReading reading = ReadingSchema::cut(given, StoreKind::Database);
        const QVariant time = boundTime(m_driver, reading.created);
        if (skipStored && isStored(reading, time)) {
            // A null keeps the list in step with the reply, so that ids[i] still belongs to
            // reply[i].
            ids.append(QVariant());
            continue;
        }
        bind(m_insert, reading);
        if (!m_insert.exec())
            throw DatabaseError::of(m_what, m_insert.lastError());
        // With RETURNING the identifier is a result row of the INSERT and must be read before
        // finish() drops it.
        ids.append(m_returning ? (m_insert.next() ? m_insert.value(0) : QVariant())
                               : m_insert.lastInsertId());
        m_insert.finish();
        // Only ever set to true, so the caller must start it at false and can pass the same flag
        // through several replies.
        if (written)
            *written = true;
    }
    return ids;
}
