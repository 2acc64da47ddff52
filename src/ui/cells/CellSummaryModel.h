#pragma once

#include "core/cells/CellSummary.h"

#include <QAbstractTableModel>

class LastCellSweep;

// One row a module: its cells' lowest, highest, spread and mean voltage, the
// weakest cell, and the same for temperature.
class CellSummaryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Module,
        Cells,
        Lowest,
        Highest,
        Spread,
        Mean,
        Weakest,
        LowestTemperature,
        HighestTemperature,
        TemperatureSpread,
        ColumnCount
    };

    explicit CellSummaryModel(const LastCellSweep& sweep, QObject* parent = nullptr);

    const StackCellSummary& summary() const { return m_summary; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void summaryChanged();

private:
    // Only the module's row changes while the modules stay the same; a
    // module new to the sweep adds its row.
    void moduleChanged(int module);
    void insertModule(int module, const StackCellSummary& summary);
    void reload();

    const LastCellSweep& m_sweep;
    StackCellSummary m_summary;
};
