#pragma once

#include <QAbstractTableModel>
#include <QList>

class LastHealth;

// One row a module of the latest health listings: its cycles and health
// ("stat N"), its charge and discharge counts, the protections that tripped,
// and the worst of its cells' health ("soh N").
class HealthModuleModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Module, Cycles, Health, Charges, Discharges, Protections, Cells, ReadAt, ColumnCount };

    explicit HealthModuleModel(const LastHealth& health, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of one cell, as shown.
    QString text(int row, Column column) const;

private:
    void reload();

    const LastHealth& m_health;
    QList<int> m_modules;
};
