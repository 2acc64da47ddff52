/*
 * Adapts a reading store to Qt's model interface without keeping rows of its own. Counts, values
 * and titles are read from the store at each call, and the store's change signals are turned into
 * the model's begin and end calls. Sorting and fetching go the other way, from the view to the
 * store, and their results come back through those signals.
 */
#include "ReadingTableModel.h"

#include "core/storage/ReadingStore.h"

ReadingTableModel::ReadingTableModel(ReadingStore& store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store)
{
    // Qt needs each begin call before the data changes and its end call after it. As rowCount
    // reads the store live, the store must emit each pair around its change, or views and proxies
    // would hold stale indexes.
    connect(&store, &ReadingStore::aboutToReset, this, &ReadingTableModel::beginResetModel);
    connect(&store, &ReadingStore::wasReset, this, &ReadingTableModel::endResetModel);
    connect(&store, &ReadingStore::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(&store, &ReadingStore::rowsInserted, this, &ReadingTableModel::endInsertRows);
    connect(&store, &ReadingStore::rowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(&store, &ReadingStore::rowsRemoved, this, &ReadingTableModel::endRemoveRows);
    connect(&store, &ReadingStore::valueChanged, this, [this](int row, int position) {
        const QModelIndex at = index(row, position);
        emit dataChanged(at, at);
    });
}

const StoredReading& ReadingTableModel::at(int row) const
{
    return m_store.at(row);
}

int ReadingTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : m_store.rowCount();
}

int ReadingTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_store.columnCount();
}

QVariant ReadingTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_store.rowCount() || index.column() >= m_store.columnCount())
        return QVariant();
    // The stack's column lies outside the schema, so it is answered before ReadingSchema::at is
    // asked for a column.
    if (index.column() == ReadingStore::StackPosition)
        return role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::EditRole
                   ? QVariant(m_store.at(index.row()).reading.stack)
                   : QVariant();
    const ReadingColumn column = ReadingSchema::at(index.column());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_store.valueText(index.row(), column);
    // The edit role gives the value itself where the display role gives its text, so code that
    // compares can avoid the formatted form.
    if (role == Qt::EditRole)
        return m_store.value(index.row(), column);
    return QVariant();
}

QVariant ReadingTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Rows are numbered from one: section 0 shows 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_store.columnCount())
        return QVariant();
    return m_store.columnTitle(section);
}

bool ReadingTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_store.canFetchMore();
}

void ReadingTableModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        m_store.fetchMore();
}

void ReadingTableModel::sort(int column, Qt::SortOrder order)
{
    // Qt uses column -1 for no sorting; that and the stack's column leave the store's order as it
    // is.
    if (column < 0 || column >= ReadingSchema::ColumnCount)
        return;
    m_store.sort({ReadingSchema::at(column), order == Qt::AscendingOrder ? ReadingOrder::Direction::Ascending
                                                                          : ReadingOrder::Direction::Descending});
}
