#pragma once

#include "ui/replies/HistoryPage.h"

#include <QChart>
#include <QChartView>

// The chart a History page draws into, once the page has made its plot.
inline QChart* chartOf(const HistoryPage& page)
{
    auto* view = qobject_cast<QChartView*>(page.plotView());
    return view ? view->chart() : nullptr;
}
