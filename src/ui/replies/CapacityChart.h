#pragma once

#include "CapacityChartFrame.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class ReadingTableModel;

// The bar chart "Battery Status": per record of the bound table one bar for
// the AH % and one for the WH %, labelled with the unit, in the table's order.
// Tables without a WH column store it empty: those records get no WH bar, and
// when no record has one the WH bars and their legend entry go.
//
// Painted by hand: a reply changes a few dozen rectangles, and a graphics
// scene laid out and painted them at several times the cost of the whole
// reply's text. What does not move between replies (title, legend, axes,
// grid, unit names) is drawn once per size into a picture.
class CapacityChart : public QWidget
{
    Q_OBJECT
public:
    // A database table grows without end; more bars than this would be
    // neither drawable nor readable, so the chart shows the table's first ones.
    static constexpr int MaxBars = 240;
    // Beyond this many readings a bar is a few pixels wide: unit names and
    // values would overlap. Such a chart draws bare bars under a count of
    // readings.
    static constexpr int MaxLabelledBars = 100;

    explicit CapacityChart(QWidget* parent = nullptr);
    ~CapacityChart() override;

    // Follows the table of a store from now on: emptied when the store
    // closes, rebuilt when it opens and by rebuild().
    void bindTo(ReadingTableModel* table);
    ReadingTableModel* boundTable() const { return m_table; }
    // Marks the bars out of date. Posting a reply's readings one by one asks
    // for many rebuilds in a row; they are done once, when the event loop
    // turns or when the chart's contents are read, whichever comes first.
    void rebuild();

    // The bar heights in percent, one per unit; no WH values when no record
    // has a WH column.
    const QList<qreal>& ahValues() const;
    const QList<qreal>& whValues() const;
    // The units in the table's order.
    QStringList labels() const;
    // What stands under the bars: the units, each once (a unit read twice
    // gets an invisible mark); nothing while dense.
    QStringList categories() const;
    // The legend's entries: "AH %", and "WH %" while some reading has one.
    QStringList legend() const;
    // Under the axis: how many readings, when they are many or cut short.
    QString axisTitle() const;
    // True while the bars are too many to carry unit names and values.
    bool dense() const;
    // Units whose value was no percentage (a number 0 to 100) in the last
    // rebuild; their bars stay empty.
    const QStringList& unreadableUnits() const;

    // A charge text as a bar: only 0 to 100 counts.
    static bool readPercentage(const QString& text, double* value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ensureBuilt() const;
    void build();
    void paintBars(QPainter& painter, const CapacityChartFrame::Geometry& geometry);
    const QPixmap& valueLabel(qreal value);

    QPointer<ReadingTableModel> m_table;
    bool m_stale = false;
    QMetaObject::Connection m_resetConnection;
    QList<qreal> m_ah;
    QList<qreal> m_wh;
    QStringList m_labels;
    QStringList m_unreadable;
    CapacityChartFrame::Content m_content;
    CapacityChartFrame m_frame;
    // Bar values written upright, drawn once each.
    QHash<QString, QPixmap> m_valueLabels;
};
