#include "ChartHistoryPlot.h"

// Where the chart library is linked in: the tests, the benchmarks, the charts module.
std::unique_ptr<HistoryPlot> HistoryPlot::make(QWidget* parent)
{
    return std::make_unique<ChartHistoryPlot>(parent);
}
