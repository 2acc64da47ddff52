#include "ReadingStore.h"

#include "ground/AppError.h"
#include "DateTimeText.h"

#include <QSet>

int ReadingStore::fieldIndex(const QString& name) const
{
    const auto& list = fields();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ReadingStore::valueText(int row, int field) const
{
    const QVariant v = value(row, field);
    if (!v.isValid() || v.isNull())
        return QString();
    if (fields()[field].dateTime)
        return formatCreated(v.toDateTime());
    return v.toString();
}

QString ReadingStore::valueText(int row, const QString& fieldName) const
{
    const int field = fieldIndex(fieldName);
    return field < 0 ? QString() : valueText(row, field);
}

QString ReadingStore::closedError()
{
    return QStringLiteral("Cannot perform this operation on a closed dataset");
}

void ReadingStore::insert()
{
    if (!isOpen())
        throw AppError(closedError());
    m_pending = QList<QVariant>(fields().size());
    m_inserting = true;
}

void ReadingStore::setFieldValue(const QString& name, const QVariant& value)
{
    if (!m_inserting)
        throw AppError(QStringLiteral("Dataset not in edit or insert mode"));
    const int field = fieldIndex(name);
    if (field < 0)
        throw AppError(QStringLiteral("Field '%1' not found").arg(name));
    const FieldDef& def = fields()[field];
    if (def.dateTime)
        m_pending[field] = value.toDateTime();
    else
        m_pending[field] = value.toString().left(def.width); // cut silently, as the column allows
}

void ReadingStore::post()
{
    if (!m_inserting)
        throw AppError(QStringLiteral("Dataset not in edit or insert mode"));
    if (!isOpen()) {
        m_inserting = false;
        throw AppError(closedError());
    }
    const QList<QVariant> values = m_pending;
    m_inserting = false;
    m_pending.clear();
    storeRecord(values);
    emit afterPost();
}

void ReadingStore::append(const UnitRecord& record, const QString& idText)
{
    insert();
    if (!idText.isNull())
        setFieldValue(QStringLiteral("VAVAVURIR_ID"), idText);
    setFieldValue(QStringLiteral("Created"), record.created);
    setFieldValue(QStringLiteral("Unit"), record.unit);
    setFieldValue(QStringLiteral("Volt"), record.volt);
    setFieldValue(QStringLiteral("Volt_State"), record.voltState);
    setFieldValue(QStringLiteral("Temp_State"), record.tempState);
    setFieldValue(QStringLiteral("Coulomb"), record.coulomb);
    setFieldValue(QStringLiteral("Coulomb_WH"), record.coulombWh);
    post();
}

void ReadingStore::appendReadings(const QList<UnitRecord>& records, const QStringList& idTexts)
{
    for (qsizetype i = 0; i < records.size(); ++i)
        append(records[i], i < idTexts.size() ? idTexts[i] : QString());
}

QList<FilterValue> ReadingStore::distinctValues(int field, int limit) const
{
    QStringList texts;
    QSet<QString> seen;
    for (int row = 0; row < rowCount(); ++row) {
        const QString v = valueText(row, field);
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

void ReadingStore::openWith(QList<Row>&& rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_open = true;
    m_resetting = true;
    endResetModel();
    m_resetting = false;
}

void ReadingStore::insertRow(int position, const Row& row)
{
    beginInsertRows(QModelIndex(), position, position);
    m_rows.insert(position, row);
    endInsertRows();
}

void ReadingStore::prependRows(const QList<Row>& rows)
{
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
    m_rows.insert(0, rows.size(), Row());
    std::copy(rows.cbegin(), rows.cend(), m_rows.begin());
    endInsertRows();
}

void ReadingStore::appendLoadedRows(QList<Row>&& rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    endInsertRows();
}

QVariant ReadingStore::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_rows[row].size())
        return QVariant();
    return m_rows[row][field];
}

int ReadingStore::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReadingStore::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fields().size());
}

QVariant ReadingStore::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return valueText(index.row(), index.column());
    if (role == Qt::EditRole)
        return value(index.row(), index.column());
    return QVariant();
}

QVariant ReadingStore::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= fields().size())
        return QVariant();
    const FieldDef& def = fields()[section];
    return def.label.isEmpty() ? def.name : def.label;
}
