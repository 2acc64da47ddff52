#include "CellWriter.h"

#include "DatabaseSession.h"
#include "ReadingSchema.h"
#include "ReadingWriter.h"

#include <QSqlError>

CellWriter::CellWriter(QSqlDatabase db, const QString& what)
    : m_db(db), m_what(what), m_driver(db.driverName()), m_seen(db, what)
{
}

// With ten columns, rows = 2 gives two groups of ten question marks after VALUES, twenty values to
// bind in row order.
QString CellWriter::insertText(int rows) const
{
    QStringList columns;
    for (const CellColumnDef& def : CellSchema::columns())
        columns << def.sqlName;
    const QString row = QLatin1Char('(') +
                        QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                        QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(CellSchema::Table, columns.join(QStringLiteral(", ")),
             QStringList(rows, row).join(QStringLiteral(", ")));
}

// Preparing once per row count saves parsing the same text for each chunk. std::map does not move
// its nodes, so the returned reference stays valid when another count is added.
QSqlQuery& CellWriter::insertOf(int rows)
{
    auto found = m_inserts.find(rows);
    if (found == m_inserts.end()) {
        found = m_inserts.emplace(rows, QSqlQuery(m_db)).first;
        if (!found->second.prepare(insertText(rows)))
            throw DatabaseError::of(m_what, found->second.lastError());
    }
    return found->second;
}

bool CellWriter::isStored(const CellTableRecord& table, const QVariant& time)
{
    // Along the history index: module, cell, time. A table goes in whole or
    // not at all: its first cell tells.
    return m_seen.holds(QStringLiteral("SELECT 1 FROM %1 WHERE %5 = ? AND %2 = ? AND %3 = ? AND %4 = ?")
                            .arg(CellSchema::Table, CellSchema::sqlName(CellColumn::Module),
                                 CellSchema::sqlName(CellColumn::Cell), CellSchema::sqlName(CellColumn::Created),
                                 CellSchema::sqlName(CellColumn::Stack)),
                        {ReadingSchema::stackValue(table.stack), table.cells.first().module,
                         table.cells.first().cell, time});
}

bool CellWriter::write(const CellTableRecord& table, bool skipStored)
{
    if (table.cells.isEmpty())
        return false;
    const QVariant time = ReadingWriter::boundTime(m_driver, table.readAt);
    if (skipStored && isStored(table, time))
        return false;
    const bool manyRows = m_driver == QLatin1String("QSQLITE") || m_driver == QLatin1String("QPSQL");
    const int perStatement = manyRows ? RowsPerStatement : 1;
    for (qsizetype first = 0; first < table.cells.size(); first += perStatement) {
        const int rows = int(std::min<qsizetype>(perStatement, table.cells.size() - first));
        QSqlQuery& query = insertOf(rows);
        for (qsizetype i = first; i < first + rows; ++i) {
            const CellReading cell = CellSchema::cut(table.cells[i]);
            for (const CellColumnDef& def : CellSchema::columns()) {
                if (def.type == CellColumnDef::Type::DateTime)
                    query.addBindValue(time);
                else if (def.type == CellColumnDef::Type::Stack)
                    query.addBindValue(ReadingSchema::stackValue(table.stack));
                else if (def.type == CellColumnDef::Type::Offset)
                    query.addBindValue(ReadingSchema::offsetOf(table.readAt));
                else
                    query.addBindValue(def.value(cell));
            }
        }
        if (!query.exec())
            throw DatabaseError::of(m_what, query.lastError());
        query.finish();
    }
    return true;
}
