#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>

// Whether the database holds a row already: one "SELECT 1 ... WHERE" the
// writers ask before storing again what may be stored. Prepared on first use
// and kept as long as its writer, inside the writer's transaction.
class RowLookup
{
public:
    // `what` begins the text of every error.
    RowLookup(QSqlDatabase db, const QString& what) : m_query(db), m_what(what) {}

    // `sql` is prepared the first time only; `values` bound in order. Throws DatabaseError.
    bool holds(const QString& sql, const QVariantList& values);

private:
    QSqlQuery m_query;
    QString m_what;
    bool m_prepared = false;
};
