#pragma once

#include <QChartView>
#include <QPointer>

class QBarSeries;
class QBarSet;
class QBarCategoryAxis;
class QValueAxis;
#include "core/storage/ReadingStore.h"

// The bar chart "Battery Status": per record of the bound store one bar for
// the AH % and one for the WH %, labelled with the unit, in the store's order.
// Tables without a WH column store it empty: those records get no WH bar, and
// when no record has one the WH set leaves the chart.
class CapacityChart : public QChartView
{
    Q_OBJECT
public:
    // A database table grows without end; more bars than this would be
    // neither drawable nor readable, so the chart shows the store's first ones.
    static constexpr int MaxBars = 240;
    // Beyond this many readings a bar is a few pixels wide: unit names and
    // values would overlap, and laying out hundreds of labels costs more than
    // the whole reply. Such a chart draws bare bars under a count of readings.
    static constexpr int MaxLabelledBars = 100;

    explicit CapacityChart(QWidget* parent = nullptr);
    ~CapacityChart() override;

    // Follows the store from now on: emptied when it closes, rebuilt when it
    // opens and by rebuild().
    void bindTo(ReadingStore* store);
    ReadingStore* boundStore() const { return m_store; }
    // Marks the bars out of date. Posting a reply's readings one by one asks
    // for many rebuilds in a row; they are done once, when the event loop
    // turns or when the chart's contents are read, whichever comes first.
    void rebuild();

    QBarSet* ahSet() const;
    QBarSet* whSet() const;
    QStringList labels() const;
    // True while the bars are too many to carry unit names and values.
    bool dense() const;
    // Units whose value was no percentage (a number 0 to 100) in the last
    // rebuild; their bars stay empty.
    const QStringList& unreadableUnits() const;

    // Percent text as the device writes it, read in the user's notation first.
    static bool readPercent(const QString& text, double* value);
    // The same, and only 0 to 100 counts.
    static bool readPercentage(const QString& text, double* value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ensureBuilt() const;
    void build();
    void setDense(bool dense);

    QPointer<ReadingStore> m_store;
    bool m_stale = false;
    QMetaObject::Connection m_resetConnection;
    QBarSeries* m_series;
    QBarSet* m_ah;
    QBarSet* m_wh;
    QBarCategoryAxis* m_categories;
    // Stands in for the categories while the chart is dense.
    QValueAxis* m_positions;
    QValueAxis* m_values;
    QStringList m_labels;
    QStringList m_unreadable;
    bool m_dense = false;
};
