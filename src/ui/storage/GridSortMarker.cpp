/*
 * Keeps the sort state in the column titles themselves: setGridSortMarker writes the direction
 * behind a title and nextSortDirection reads it back, so a caller must ask for the next direction
 * before it sets the new marker.
 */
#include "GridSortMarker.h"

#include "BatteryGrid.h"

void setGridSortMarker(const ReadingOrder& order, BatteryGrid& grid)
{
    for (int column = 0; column < BatteryGrid::ColumnCount; ++column) {
        grid.setSortType(column, BatteryGrid::SortType::None);
        QString title = grid.columnTitle(column);
        if (title.contains(QLatin1String(" \r ASC")) || title.contains(QLatin1String(" \r DESC"))) {
            // Without this cut the markers would pile up at each sort: "SOC \r DESC" first goes
            // back to "SOC".
            title = title.left(title.indexOf(QLatin1String(" \r")));
            grid.setColumnTitle(column, title);
        }
        if (ReadingSchema::at(column) == order.column) {
            grid.setColumnTitle(column, title + QStringLiteral(" \r ") + order.directionWord());
            grid.setSortType(column, order.descending() ? BatteryGrid::SortType::Descending
                                                        : BatteryGrid::SortType::Ascending);
        }
    }
}

ReadingOrder::Direction nextSortDirection(const QString& title)
{
    return title.contains(QLatin1String(" \r DESC")) ? ReadingOrder::Direction::Ascending
                                                     : ReadingOrder::Direction::Descending;
}
