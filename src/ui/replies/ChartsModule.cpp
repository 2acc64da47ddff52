#include "HistoryPlot.h"

// The charts module's one entry: loaded by the viewer when the History page is first shown.
extern "C" __attribute__((visibility("default"))) HistoryPlot* qvlMakeHistoryPlot(QWidget* parent)
{
    return HistoryPlot::make(parent).release();
}
