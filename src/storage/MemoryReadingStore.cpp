/*
 * Keeps records in a sorted list and serves them as a table model. Opening and closing both empty
 * the list inside a model reset, so attached views drop their old rows. Each stored record is
 * placed by binary search, which relies on the list being in order already; nothing sorts it
 * afterwards.
 */
#include "MemoryReadingStore.h"

#include <algorithm>

namespace {
// Must match the position of "Unit" in fields().
constexpr int UnitField = 2;
}

const QList<FieldDef>& MemoryReadingStore::fields() const
{
    static const QList<FieldDef> list = {
        {"VAVAVURIR_ID", "ID", false, TextWidth},
        {"Created", "Date", true, 0},
        {"Unit", "", false, TextWidth},
        {"Volt", "", false, TextWidth},
        {"Volt_State", "", false, TextWidth},
        {"Temp_State", "", false, TextWidth},
        {"Coulomb", "Coulomb AH %", false, TextWidth},
        {"Coulomb_WH", "Coulomb WH %", false, TextWidth},
    };
    return list;
}

void MemoryReadingStore::open()
{
    if (m_open)
        return;
    beginResetModel();
    m_rows.clear();
    m_open = true;
    endResetModel();
}

void MemoryReadingStore::close()
{
    if (!m_open)
        return;
    beginResetModel();
    m_rows.clear();
    // clear() may keep the allocated memory; squeeze() gives it back.
    m_rows.squeeze();
    m_open = false;
    endResetModel();
}

void MemoryReadingStore::reset()
{
    close();
    open();
}

int MemoryReadingStore::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MemoryReadingStore::value(int row, int field) const
{
    // An index out of range gives an invalid value. Only the field count of the table is checked,
    // so each stored record must hold a value for every field.
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= fields().size())
        return QVariant();
    return m_rows[row][field];
}

void MemoryReadingStore::storeRecord(const QList<QVariant>& values)
{
    // Text order, equal units after the ones already there.
    const QString unit = values[UnitField].toString();
    // Finds the first row whose unit sorts after the new one. With 1, 10, 2 in the list, 11 is not
    // before 1 or 10 but is before 2, so it goes in at row 2. The comparison is of text and must
    // stay the same for every insert, or the search would work on an unsorted list.
    const auto pos = std::upper_bound(m_rows.cbegin(), m_rows.cend(), unit,
                                      [](const QString& u, const QList<QVariant>& row) {
                                          return QString::compare(u, row[UnitField].toString()) < 0;
                                      });
    // The row number is taken before the insert, because beginInsertRows() needs it first and the
    // insert invalidates the iterator.
    const int row = int(pos - m_rows.cbegin());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, values);
    endInsertRows();
}
