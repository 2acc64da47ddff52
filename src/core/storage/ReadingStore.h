#pragma once

#include "ReadingSchema.h"
#include "StoredReading.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QVariant>

// One entry of a filter list: the text shown and the value compared.
struct FilterValue
{
    QString text;
    QVariant value;
};

// A table of readings the grid, the chart and the interpreter share: opened
// and closed, given the readings of a reply, read row by row. Its columns are
// the reading's columns, named and titled as its kind of store does.
class ReadingStore : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ReadingStore(StoreKind kind, QObject* parent = nullptr);

    StoreKind kind() const { return m_kind; }
    QString columnName(ReadingColumn column) const;
    bool isOpen() const { return m_open; }
    virtual void open() = 0;
    // Discards the records; bound views see the close.
    virtual void close();

    // The readings of one reply, in their order. A closed store refuses them
    // and keeps nothing; a store with a database behind writes them together.
    // readingAdded follows every reading once it has its place.
    virtual void appendReadings(const QList<ModuleReading>& readings) = 0;

    const StoredReading& at(int row) const { return m_rows[row]; }
    // Null where the reading holds no value.
    QVariant value(int row, ReadingColumn column) const;
    static QVariant valueOf(const StoredReading& stored, ReadingColumn column);
    // As the grid and the export show it.
    QString valueText(int row, ReadingColumn column) const;

    // A column of the stack after the reading's columns, shown only while the
    // table holds several stacks; views see a reset when it comes or goes.
    void setShowsStack(bool shows);
    bool showsStack() const { return m_showsStack; }
    static constexpr int StackPosition = ReadingSchema::ColumnCount;
    static inline const QString StackTitle = QStringLiteral("Stack");

    // Whether the store filters its rows itself (in the database) rather than
    // leaving it to the view.
    virtual bool filtersInStore() const { return false; }
    // The value rows must hold in a column; empty: all rows.
    virtual void setFilters(const QMap<ReadingColumn, QVariant>& filters) { Q_UNUSED(filters); }
    // The distinct values of a column, sorted, at most `limit`.
    virtual QList<FilterValue> distinctValues(ReadingColumn column, int limit) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // One reading is stored and in its place. An error of a handler reaches
    // the caller of appendReadings; the reading stays stored.
    void readingAdded();

protected:
    static QString closedError();
    const QList<StoredReading>& rows() const { return m_rows; }
    // Opens with these records (bound views see one reset).
    void openWith(QList<StoredReading>&& rows);
    // While views hear of a reset: reading more rows then would nest changes.
    bool resetting() const { return m_resetting; }
    void insertRow(int position, const StoredReading& row);
    // Rows for the top, in the order they are to stand.
    void prependRows(const QList<StoredReading>& rows);
    // Rows read on demand, after the ones there.
    void appendLoadedRows(QList<StoredReading>&& rows);
    void removeTopRows(int count);
    // The identifier a row was given after it was shown.
    void setRowId(int row, const QVariant& id);

private:
    StoreKind m_kind;
    QList<StoredReading> m_rows;
    bool m_open = false;
    bool m_resetting = false;
    bool m_showsStack = false;
};
