/*
 * Holds the list behind the alarm table, where index 0 is both the newest alarm and the top row. A
 * raised alarm enters at the top and the far end is then trimmed; clearing later fills in the time
 * on that same entry. Following a stack replaces the whole list and sets the filter for later
 * additions.
 */
#include "AlarmLog.h"

#include "ground/DateTimeText.h"

void AlarmLog::add(const Alarm& alarm)
{
    if (m_stack && alarm.stack != *m_stack)
        return;
    beginInsertRows(QModelIndex(), 0, 0);
    m_alarms.prepend(alarm);
    endInsertRows();
    dropOldest();
}

void AlarmLog::markCleared(const Alarm& alarm)
{
    for (int row = 0; row < m_alarms.size(); ++row) {
        // Ids count within a run; alarms read from the database have the database's.
        if (m_alarms[row].raised != alarm.raised || m_alarms[row].key() != alarm.key())
            continue;
        m_alarms[row].cleared = alarm.cleared;
        // The whole row is announced because the active state, which styles all its columns, has
        // just changed with the clearing time.
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return;
    }
}

void AlarmLog::follow(const std::optional<QString>& stack, const QList<Alarm>& alarms)
{
    beginResetModel();
    m_stack = stack;
    m_alarms = alarms.mid(0, MaxEntries);
    endResetModel();
}

void AlarmLog::dropOldest()
{
    // Walks from the oldest end, so a removal does not shift the rows still to visit. With 1001
    // entries, row 1000 active and row 999 cleared, row 999 goes and the loop ends; if all are
    // active, the list stays longer.
    for (int row = int(m_alarms.size()) - 1; row >= 0 && m_alarms.size() > MaxEntries; --row) {
        if (m_alarms[row].active())
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_alarms.removeAt(row);
        endRemoveRows();
    }
}

int AlarmLog::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_alarms.size());
}

int AlarmLog::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AlarmLog::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return QVariant();
    const Alarm& alarm = m_alarms[index.row()];
    // Answered for any column, so a proxy can ask from whichever cell it is styling.
    if (role == ActiveRole)
        return alarm.active();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    switch (Column(index.column())) {
    case Raised:
        return formatCreated(alarm.raised);
    case Cleared:
        return alarm.active() ? QString() : formatCreated(alarm.cleared);
    case Module:
        return alarm.module;
    case Cell:
        return alarm.cell;
    case What:
        return alarm.what;
    case Value:
        return alarm.value;
    case ColumnCount:
        break;
    }
    return QVariant();
}

QVariant AlarmLog::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList titles{QStringLiteral("Raised"), QStringLiteral("Cleared"), QStringLiteral("Module"),
                                    QStringLiteral("Cell"),   QStringLiteral("Alarm"),   QStringLiteral("Value")};
    return section >= 0 && section < titles.size() ? titles[section] : QVariant();
}
