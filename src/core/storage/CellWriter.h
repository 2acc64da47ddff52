#pragma once

#include "CellSchema.h"
#include "RowLookup.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <map>

// Writes the cells of cell tables into VAVAVURIR_CELLS inside a transaction
// its caller holds, several rows to a statement where the database takes that.
class CellWriter
{
public:
    // `what` begins the text of every error. Throws DatabaseError.
    CellWriter(QSqlDatabase db, const QString& what);

    // One table's cells. With `skipStored`, a table the database holds already
    // (its first cell at the same time) is left out. True when written.
    bool write(const CellTableRecord& table, bool skipStored = false);

private:
    static constexpr int RowsPerStatement = 64;

    bool isStored(const CellTableRecord& table, const QVariant& time);
    QString insertText(int rows) const;
    QSqlQuery& insertOf(int rows);

    QSqlDatabase m_db;
    QString m_what;
    QString m_driver;
    // Kept until the transaction is over: freed inside a failed one they would fail too.
    std::map<int, QSqlQuery> m_inserts;
    RowLookup m_seen;
};
