#pragma once

#include "core/records/Alarm.h"

#include <QAbstractTableModel>
#include <QList>

#include <optional>

// The alarms of the run, newest first, for the Alarms page. Bounded: past
// MaxEntries the oldest cleared alarms go; active ones always stay.
class AlarmLog : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int MaxEntries = 1000;
    enum Column { Raised, Cleared, Module, Cell, What, Value, ColumnCount };
    // True for an alarm still active.
    static constexpr int ActiveRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    // An alarm of another stack than the one followed is left out.
    void add(const Alarm& alarm);
    // Marks the logged alarm of the same condition raised at the same time cleared.
    void markCleared(const Alarm& alarm);
    // From now on only the alarms of `stack` (none: of every stack), starting
    // with `alarms` (newest first), as the database keeps them.
    void follow(const std::optional<QString>& stack, const QList<Alarm>& alarms);
    const Alarm& at(int row) const { return m_alarms[row]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void dropOldest();

    QList<Alarm> m_alarms; // newest first
    std::optional<QString> m_stack;
};
