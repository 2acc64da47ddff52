#include "ReadingStore.h"

#include "ground/DateTimeText.h"

#include <QSet>

ReadingStore::ReadingStore(StoreKind kind, QObject* parent) : QAbstractTableModel(parent), m_kind(kind) {}

QString ReadingStore::columnName(ReadingColumn column) const
{
    return ReadingSchema::column(column).name(m_kind);
}

QString ReadingStore::closedError()
{
    return QStringLiteral("Cannot perform this operation on a closed dataset");
}

QVariant ReadingStore::value(int row, ReadingColumn column) const
{
    return row < 0 || row >= m_rows.size() ? QVariant() : valueOf(m_rows[row], column);
}

QVariant ReadingStore::valueOf(const StoredReading& stored, ReadingColumn column)
{
    const ReadingColumnDef& def = ReadingSchema::column(column);
    switch (def.type) {
    case ReadingColumnDef::Type::Identifier:
        return stored.id;
    case ReadingColumnDef::Type::DateTime:
        return stored.reading.created.isValid() ? QVariant(stored.reading.created) : QVariant();
    case ReadingColumnDef::Type::Text:
        break;
    }
    const QString& text = stored.reading.*def.text;
    return text.isNull() ? QVariant() : QVariant(text);
}

QString ReadingStore::valueText(int row, ReadingColumn column) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    const StoredReading& stored = m_rows[row];
    const ReadingColumnDef& def = ReadingSchema::column(column);
    switch (def.type) {
    case ReadingColumnDef::Type::Identifier:
        return stored.id.isNull() ? QString() : stored.id.toString();
    case ReadingColumnDef::Type::DateTime:
        return formatCreated(stored.reading.created);
    case ReadingColumnDef::Type::Text:
        break;
    }
    return stored.reading.*def.text;
}

QList<FilterValue> ReadingStore::distinctValues(ReadingColumn column, int limit) const
{
    QStringList texts;
    QSet<QString> seen;
    for (int row = 0; row < rowCount(); ++row) {
        const QString v = valueText(row, column);
        if (!seen.contains(v)) {
            seen.insert(v);
            texts << v;
        }
    }
    texts.sort(Qt::CaseInsensitive);
    QList<FilterValue> values;
    for (const QString& text : texts.mid(0, limit))
        values.append({text, text});
    return values;
}

void ReadingStore::close()
{
    if (!m_open)
        return;
    beginResetModel();
    m_rows.clear();
    m_rows.squeeze();
    m_open = false;
    endResetModel();
}

void ReadingStore::openWith(QList<StoredReading>&& rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_open = true;
    m_resetting = true;
    endResetModel();
    m_resetting = false;
}

void ReadingStore::insertRow(int position, const StoredReading& row)
{
    beginInsertRows(QModelIndex(), position, position);
    m_rows.insert(position, row);
    endInsertRows();
}

void ReadingStore::prependRows(const QList<StoredReading>& rows)
{
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
    m_rows.insert(0, rows.size(), StoredReading());
    std::copy(rows.cbegin(), rows.cend(), m_rows.begin());
    endInsertRows();
}

void ReadingStore::appendLoadedRows(QList<StoredReading>&& rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    endInsertRows();
}

void ReadingStore::removeTopRows(int count)
{
    if (count <= 0)
        return;
    beginRemoveRows(QModelIndex(), 0, count - 1);
    m_rows.remove(0, count);
    endRemoveRows();
}

void ReadingStore::setRowId(int row, const QVariant& id)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].id = id;
    const QModelIndex at = index(row, ReadingSchema::position(ReadingColumn::Id));
    emit dataChanged(at, at);
}

void ReadingStore::setShowsStack(bool shows)
{
    if (shows == m_showsStack)
        return;
    beginResetModel();
    m_showsStack = shows;
    endResetModel();
}

int ReadingStore::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReadingStore::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ReadingSchema::ColumnCount + (m_showsStack ? 1 : 0);
}

QVariant ReadingStore::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (index.column() == StackPosition)
        return role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::EditRole
                   ? QVariant(m_rows[index.row()].reading.stack)
                   : QVariant();
    const ReadingColumn column = ReadingSchema::at(index.column());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return valueText(index.row(), column);
    if (role == Qt::EditRole)
        return value(index.row(), column);
    return QVariant();
}

QVariant ReadingStore::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section == StackPosition && m_showsStack)
        return StackTitle;
    if (section < 0 || section >= ReadingSchema::ColumnCount)
        return QVariant();
    return ReadingSchema::columns()[section].title(m_kind);
}
