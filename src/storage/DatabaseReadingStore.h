#pragma once

#include "DatabaseSession.h"
#include "ReadingStore.h"

// The table VAVAVURIR, which keeps every reading ever taken. Opening reads the
// whole table in the chosen order; every appended reading is inserted with
// bound values and committed at once.
class DatabaseReadingStore : public ReadingStore
{
    Q_OBJECT
public:
    static constexpr int TextWidth = 41;
    static inline const QString DefaultOrder = QStringLiteral(" ORDER BY VAVAVURIR_ID DESC");

    explicit DatabaseReadingStore(DatabaseSession& session, QObject* parent = nullptr);

    const QList<FieldDef>& fields() const override;
    void open() override;

    // The ORDERBY variable. Only an order on one of the eight columns is taken,
    // so nothing from outside can change what the query does.
    void setOrderBy(const QString& clause);
    const QString& orderBy() const { return m_orderBy; }
    static QString orderClause(const QString& column, const QString& direction);

    // SQL that creates the table for a database kind ("sqlite", "postgresql", "oracle").
    static QString tableDefinition(const QString& kind);

protected:
    void storeRecord(const Row& values) override;

private:
    void createTableIfSqlite();

    DatabaseSession& m_session;
    QString m_orderBy = DefaultOrder;
};
