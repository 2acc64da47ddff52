#pragma once

#include "UnitRecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QVariant>

struct FieldDef
{
    QString name;
    QString label; // empty: shown under its name
    bool dateTime = false;
    int width = 0; // characters a text keeps; 0 for the time
};

// A table of readings the grid, the chart and the interpreter share: opened and
// closed, appended to with insert / set field by name / post, read row by row.
// Field names are matched without regard to letter case.
// One entry of a filter list: the text shown and the value compared.
struct FilterValue
{
    QString text;
    QVariant value;
};

class ReadingStore : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual const QList<FieldDef>& fields() const = 0;
    bool isOpen() const { return m_open; }
    virtual void open() = 0;
    // Discards the records; bound views see the close.
    void close();

    int fieldIndex(const QString& name) const;
    // Value of a field as the grid and the export show it.
    QString valueText(int row, int field) const;
    QString valueText(int row, const QString& fieldName) const;
    QVariant value(int row, int field) const;

    // Starts a new record; fails on a closed store.
    void insert();
    void setFieldValue(const QString& name, const QVariant& value);
    // Stores the record, then raises afterPost. An error of an afterPost
    // handler reaches the caller; the record stays stored.
    void post();
    // insert, the fields in the order the readings are written, post.
    void append(const UnitRecord& record, const QString& idText = QString());
    // The readings of one reply; a store with a database behind writes them
    // together, all or none. `idTexts` as for append, one per record or none.
    virtual void appendReadings(const QList<UnitRecord>& records, const QStringList& idTexts = {});

    // Whether the store filters its rows itself (in the database) rather than
    // leaving it to the view.
    virtual bool filtersInStore() const { return false; }
    // Field index to the value rows must hold there; empty: all rows.
    virtual void setFilters(const QMap<int, QVariant>& filters) { Q_UNUSED(filters); }
    // The distinct values of a field, sorted, at most `limit`.
    virtual QList<FilterValue> distinctValues(int field, int limit) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void afterPost();

protected:
    using Row = QList<QVariant>;
    // Stores a posted record in the database behind, if any, and in the rows.
    virtual void storeRecord(const Row& values) = 0;
    static QString closedError();
    const QList<Row>& rows() const { return m_rows; }
    // Opens with these records (bound views see one reset).
    void openWith(QList<Row>&& rows);
    // While views hear of a reset: reading more rows then would nest changes.
    bool resetting() const { return m_resetting; }
    void insertRow(int position, const Row& row);
    // Rows for the top, in the order they are to stand.
    void prependRows(const QList<Row>& rows);
    // Rows read on demand, after the ones there.
    void appendLoadedRows(QList<Row>&& rows);

private:
    QList<Row> m_rows;
    bool m_open = false;
    Row m_pending;
    bool m_inserting = false;
    bool m_resetting = false;
};
