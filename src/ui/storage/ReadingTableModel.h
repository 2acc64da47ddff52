#pragma once

#include <QAbstractTableModel>

class ReadingStore;
struct StoredReading;

// A reading store as Qt's views see it: each change the store says is passed
// on as the model's own, its rows and titles shown as the store writes them,
// and sorting and reading on demand handed to the store. One model per store,
// so that a view switching stores switches models, as it switches between a
// model and its filter.
class ReadingTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ReadingTableModel(ReadingStore& store, QObject* parent = nullptr);

    ReadingStore& store() const { return m_store; }
    // The reading of a row, for views that draw the values themselves.
    const StoredReading& at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Only the reading's columns are sorted by.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    ReadingStore& m_store;
};
