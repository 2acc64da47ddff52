#pragma once

#include "core/storage/ReadingOrder.h"

#include <QString>

class BatteryGrid;

// Marks the column of the order with " \r ASC" or " \r DESC" and its arrow;
// every other column loses its marker.
void setGridSortMarker(const ReadingOrder& order, BatteryGrid& grid);
// The direction a click on a title asks for: the first click descending, the
// next ones turning it.
ReadingOrder::Direction nextSortDirection(const QString& title);
