#pragma once

#include "core/storage/ReadingHistory.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class Environment;
class HistoryLegend;
class QChartView;
class QComboBox;
class QLabel;

// The page "History": AH % of each unit over the last hour, day, week or
// everything, one point per unit and pixel column of the plot. It asks its
// source only while it is shown, so the viewer does no extra work until the
// page is opened.
class HistoryPage : public QWidget
{
    Q_OBJECT
public:
    // The source follows the active store, so it is asked for at each query.
    using Source = std::function<ReadingHistory*()>;

    HistoryPage(Source source, const Environment& environment, QWidget* parent = nullptr);

    QComboBox* rangeBox() const { return m_range; }
    QComboBox* unitBox() const { return m_unit; }
    QChartView* chartView() const { return m_view; }
    QLabel* statusLabel() const { return m_status; }
    HistoryLegend* legend() const { return m_legend; }
    const HistoryResult& shown() const { return m_result; }
    // Pixel columns of the plot: the most points a unit gets.
    int plotColumns() const;

    // Queries now (also while hidden).
    void refresh();
    // New readings arrived: the chart follows them if it is on screen.
    void readingsAdded();

signals:
    void refreshed();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillUnits();
    void draw();
    void showSpan(const HistoryWindow& window);

    Source m_source;
    const Environment& m_environment;
    QComboBox* m_range;
    QComboBox* m_unit;
    QLabel* m_status;
    QChartView* m_view;
    HistoryLegend* m_legend;
    QTimer m_refreshTimer;
    HistoryResult m_result;
    QString m_error;
};
