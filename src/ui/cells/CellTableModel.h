#pragma once

#include "core/cells/CellSummary.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

class LastCellSweep;

// Every cell of the last sweep, one row each, module by module. Each cell's
// voltage is coloured by its distance from its module's mean (warm below,
// cool above) and the distance is a column of its own, so that colour is
// never the only sign; the weakest cell of each module says so in its row.
class CellTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Module,
        Cell,
        Voltage,
        FromMean,
        Current,
        Temperature,
        VoltageState,
        TemperatureState,
        Charge,
        Balancing,
        ColumnCount
    };
    // A distance from the mean of this much or more gets the full colour.
    static constexpr double FullColourMv = 50;

    explicit CellTableModel(const LastCellSweep& sweep, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The background of a cell `distanceMv` from its module's mean.
    static QColor distanceColour(double distanceMv);

private:
    // A module read again with the same cells changes only its own rows, so
    // the view repaints those alone; a module new to the sweep adds its rows
    // among the others; anything else rebuilds the table.
    void moduleChanged(int module);
    void insertModule(int module, const QList<CellReading>& cells);
    void reload();
    QString text(int row, int column) const;

    const LastCellSweep& m_sweep;
    QList<CellReading> m_cells;
    QHash<int, ModuleCellSummary> m_summaries; // by module
};
