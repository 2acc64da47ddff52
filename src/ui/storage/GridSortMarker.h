#pragma once

#include <QString>

class BatteryGrid;

// Marks the column of `fieldName` (upper case) with " \r ASC" or " \r DESC"
// and its arrow; every other column loses its marker.
void setGridSortMarker(const QString& fieldName, const QString& direction, BatteryGrid& grid);
