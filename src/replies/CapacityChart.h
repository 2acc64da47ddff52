#pragma once

#include <QChartView>
#include <QPointer>

class QBarSeries;
class QBarSet;
class QBarCategoryAxis;
class QValueAxis;
#include "../storage/ReadingStore.h"

// The bar chart "Battery Status": per record of the bound store one bar for
// the AH % and one for the WH %, labelled with the unit, in the store's order.
class CapacityChart : public QChartView
{
    Q_OBJECT
public:
    explicit CapacityChart(QWidget* parent = nullptr);

    // Follows the store from now on: emptied when it closes, rebuilt when it
    // opens and by rebuild().
    void bindTo(ReadingStore* store);
    ReadingStore* boundStore() const { return m_store; }
    void rebuild();

    QBarSet* ahSet() const { return m_ah; }
    QBarSet* whSet() const { return m_wh; }
    QStringList labels() const;
    // Units whose value was no number in the last rebuild; their bars stay empty.
    const QStringList& unreadableUnits() const { return m_unreadable; }

    // Percent text as the device writes it, read in the user's notation first.
    static bool readPercent(const QString& text, double* value);

private:
    QPointer<ReadingStore> m_store;
    QMetaObject::Connection m_resetConnection;
    QBarSeries* m_series;
    QBarSet* m_ah;
    QBarSet* m_wh;
    QBarCategoryAxis* m_categories;
    QValueAxis* m_values;
    QStringList m_unreadable;
};
