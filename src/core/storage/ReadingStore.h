#pragma once

#include "ReadingOrder.h"
#include "ReadingSchema.h"
#include "StoredReading.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QVariant>

// One entry of a filter list: the text shown and the value compared.
struct FilterValue
{
    QString text;
    QVariant value;
};

// A table of readings the monitor's output fills and the views read: opened
// and closed, given the readings of a reply, read row by row. Its columns are
// the reading's columns, named and titled as its kind of store does. It says
// every change before and after it, so that a table model in the ui layer
// can pass each on to its views.
class ReadingStore : public QObject
{
    Q_OBJECT
public:
    explicit ReadingStore(StoreKind kind, QObject* parent = nullptr);

    StoreKind kind() const { return m_kind; }
    QString columnName(ReadingColumn column) const;
    bool isOpen() const { return m_open; }
    virtual void open() = 0;
    // Discards the records, in one reset.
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
    // table holds several stacks; a reset says when it comes or goes.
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

    int rowCount() const { return int(m_rows.size()); }
    // The reading's columns, and the stack's while it is shown.
    int columnCount() const { return ReadingSchema::ColumnCount + (m_showsStack ? 1 : 0); }
    // The title of a column by its position, as this kind of store names it.
    QString columnTitle(int position) const;

    // Whether more rows can be read after the last one (a store that reads
    // on demand), and reading them.
    virtual bool canFetchMore() const { return false; }
    virtual void fetchMore() {}
    // Reads the table again in this order; the memory table keeps unit order.
    virtual void sort(const ReadingOrder& order) { Q_UNUSED(order); }

signals:
    // One reading is stored and in its place. An error of a handler reaches
    // the caller of appendReadings; the reading stays stored.
    void readingAdded();

    // Every change of the rows, said before and after it: all rows at once,
    // rows first to last (inclusive) coming or going, one value of a row.
    void aboutToReset();
    void wasReset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void valueChanged(int row, int position);

protected:
    static QString closedError();
    const QList<StoredReading>& rows() const { return m_rows; }
    // Opens with these records (one reset).
    void openWith(QList<StoredReading>&& rows);
    // While the end of a reset is said: reading more rows then would nest changes.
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
