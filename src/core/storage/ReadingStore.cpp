/*
 * Keeps the readings in one list and hands them out by row and column, as typed values or as
 * display text. Changes of whole rows are wrapped in a pair of signals, the first sent while the
 * old rows still stand and the second once the new ones do, so a listener can follow by row
 * numbers. Opening, closing and showing the stack column are resets, while the protected methods
 * announce narrower ranges for subclasses.
 */
#include "ReadingStore.h"

#include "ground/DateTimeText.h"

#include <QScopeGuard>
#include <QSet>

ReadingStore::ReadingStore(StoreKind kind, QObject* parent) : QObject(parent), m_kind(kind) {}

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
    // The column definition points to the member of the reading that holds its text. A null string
    // becomes a null QVariant, but an empty string that is not null stays a value.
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
    // Sorted before the cut, so the limit keeps the first in sort order, not the first met: rows
    // b, A, b, c with a limit of 2 give A and b. Duplicates are told apart by case, so a and A are
    // both listed.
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
    emit aboutToReset();
    m_rows.clear();
    // clear() may keep the allocated memory; this gives it back.
    m_rows.squeeze();
    m_open = false;
    emit wasReset();
}

void ReadingStore::openWith(QList<StoredReading>&& rows)
{
    emit aboutToReset();
    m_rows = std::move(rows);
    m_open = true;
    m_resetting = true;
    // The guard lowers the flag even if a handler of wasReset throws.
    const auto done = qScopeGuard([this] { m_resetting = false; });
    emit wasReset();
}

void ReadingStore::insertRow(int position, const StoredReading& row)
{
    emit rowsAboutToBeInserted(position, position);
    m_rows.insert(position, row);
    emit rowsInserted(position, position);
}

void ReadingStore::prependRows(const QList<StoredReading>& rows)
{
    if (rows.isEmpty())
        return;
    const int last = int(rows.size()) - 1;
    emit rowsAboutToBeInserted(0, last);
    // Makes the room in one step, so the old rows move once: with 3 new rows, old row 0 ends at
    // row 3, and the copy then fills rows 0 to 2.
    m_rows.insert(0, rows.size(), StoredReading());
    std::copy(rows.cbegin(), rows.cend(), m_rows.begin());
    emit rowsInserted(0, last);
}

void ReadingStore::appendLoadedRows(QList<StoredReading>&& rows)
{
    if (rows.isEmpty())
        return;
    // Both ends are worked out before the rows are moved away: 20 rows after 100 are announced as
    // 100 to 119.
    const int first = int(m_rows.size());
    const int last = first + int(rows.size()) - 1;
    emit rowsAboutToBeInserted(first, last);
    m_rows.append(std::move(rows));
    emit rowsInserted(first, last);
}

void ReadingStore::removeTopRows(int count)
{
    if (count <= 0)
        return;
    // The count must not exceed rowCount(); it is not checked here.
    emit rowsAboutToBeRemoved(0, count - 1);
    m_rows.remove(0, count);
    emit rowsRemoved(0, count - 1);
}

void ReadingStore::setRowId(int row, const QVariant& id)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].id = id;
    emit valueChanged(row, ReadingSchema::position(ReadingColumn::Id));
}

void ReadingStore::setShowsStack(bool shows)
{
    if (shows == m_showsStack)
        return;
    emit aboutToReset();
    // columnCount() follows this flag, so it changes only between the two signals.
    m_showsStack = shows;
    emit wasReset();
}

QString ReadingStore::columnTitle(int position) const
{
    // The stack's position equals ColumnCount, so it must be tested before the range check, which
    // would give it an empty title.
    if (position == StackPosition && m_showsStack)
        return StackTitle;
    if (position < 0 || position >= ReadingSchema::ColumnCount)
        return QString();
    return ReadingSchema::columns()[position].title(m_kind);
}
