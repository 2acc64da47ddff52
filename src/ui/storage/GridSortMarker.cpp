#include "GridSortMarker.h"

#include "BatteryGrid.h"

void setGridSortMarker(const QString& fieldName, const QString& direction, BatteryGrid& grid)
{
    for (int column = 0; column < BatteryGrid::ColumnCount; ++column) {
        grid.setSortType(column, BatteryGrid::SortType::None);
        QString title = grid.columnTitle(column);
        if (title.contains(QLatin1String(" \r ASC")) || title.contains(QLatin1String(" \r DESC"))) {
            title = title.left(title.indexOf(QLatin1String(" \r")));
            grid.setColumnTitle(column, title);
        }
        if (BatteryGrid::columnFieldName(column).toUpper() == fieldName) {
            grid.setColumnTitle(column, title + QStringLiteral(" \r ") + direction);
            grid.setSortType(column, direction == QLatin1String("ASC") ? BatteryGrid::SortType::Ascending
                                                                       : BatteryGrid::SortType::Descending);
        }
    }
}
