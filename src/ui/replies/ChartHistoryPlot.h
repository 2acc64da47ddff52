#pragma once

#include "HistoryPlot.h"

class QChartView;

// The History plot drawn by Qt Charts.
class ChartHistoryPlot : public HistoryPlot
{
public:
    explicit ChartHistoryPlot(QWidget* parent);

    QWidget* widget() const override;
    void show(const HistoryPlotContent& content) override;
    int plotWidth() const override;

private:
    QChartView* m_view;
};
