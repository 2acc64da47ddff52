/*
 * Maps reading times to chart columns and back. Times are handled as wall-clock milliseconds, so
 * wallMs() must be applied before columnOf(), and columnTime() turns a column back into real time
 * for the chart.
 */
#include "HistoryWindow.h"

#include <QTimeZone>
#include <algorithm>

qint64 HistoryWindow::spanOf(HistoryRange range)
{
    constexpr qint64 hour = 3600 * 1000;
    switch (range) {
    case HistoryRange::LastHour:
        return hour;
    case HistoryRange::LastDay:
        return 24 * hour;
    case HistoryRange::LastWeek:
        return 7 * 24 * hour;
    case HistoryRange::All:
        break;
    }
    return 0;
}

HistoryWindow HistoryWindow::ending(const QDateTime& now, HistoryRange range, int columns)
{
    const qint64 to = wallMs(now);
    return {to - spanOf(range), to, std::max(columns, 1)};
}

HistoryWindow HistoryWindow::between(qint64 firstMs, qint64 lastMs, int columns)
{
    return {firstMs, std::max(firstMs, lastMs), std::max(columns, 1)};
}

qint64 HistoryWindow::columnMs() const
{
    // Both ends belong to the span, hence the + 1, and the division rounds up so that the columns
    // cover it. From 0 to 999 with 300 columns gives (1000 + 299) / 300 = 4 ms.
    const qint64 span = toMs - fromMs + 1;
    return std::max<qint64>(1, (span + columns - 1) / columns);
}

int HistoryWindow::columnOf(qint64 ms) const
{
    return int(std::clamp<qint64>((ms - fromMs) / columnMs(), 0, columns - 1));
}

qint64 HistoryWindow::columnMiddleMs(int column) const
{
    // Rounding up can push late columns past the end: in that example column 299 would lie at 1198
    // and is held at 999.
    return std::min(toMs, fromMs + column * columnMs() + columnMs() / 2);
}

double HistoryWindow::columnTime(int column) const
{
    return double(fromWallMs(columnMiddleMs(column)).toMSecsSinceEpoch());
}

qint64 HistoryWindow::wallMs(const QDateTime& time)
{
    return QDateTime(time.date(), time.time(), QTimeZone::utc()).toMSecsSinceEpoch();
}

QDateTime HistoryWindow::fromWallMs(qint64 ms)
{
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    return QDateTime(wall.date(), wall.time());
}

double ColumnTimes::at(int column)
{
    column = std::clamp(column, 0, m_window.columns - 1);
    double& time = m_times[column];
    // Negative means not converted yet.
    if (time < 0)
        time = m_window.columnTime(column);
    return time;
}
