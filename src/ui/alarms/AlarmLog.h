#pragma once

#include "core/records/Alarm.h"

#include <QAbstractTableModel>
#include <QList>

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

    void add(const Alarm& alarm);
    // Marks the logged alarm of the same id cleared.
    void markCleared(const Alarm& alarm);
    const Alarm& at(int row) const { return m_alarms[row]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void dropOldest();

    QList<Alarm> m_alarms; // newest first
};
