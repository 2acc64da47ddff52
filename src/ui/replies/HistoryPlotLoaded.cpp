#include "HistoryPlot.h"

#include "ground/PartModule.h"

// The viewer: the chart library comes with the charts module, on first use.
std::unique_ptr<HistoryPlot> HistoryPlot::make(QWidget* parent)
{
    static const auto make =
        PartModule::function<HistoryPlot*(QWidget*)>("qvl-battery-viewer-charts.so", "qvlMakeHistoryPlot");
    return std::unique_ptr<HistoryPlot>(make(parent));
}
