#pragma once

#include <QDateTime>
#include <QList>

enum class HistoryRange { LastHour, LastDay, LastWeek, All };

// The span a history chart covers, cut into equal columns (one per pixel
// column of the plot). Times count as wall-clock milliseconds: the readings
// table keeps local times without a zone, so that is what can be compared.
struct HistoryWindow
{
    qint64 fromMs = 0;
    qint64 toMs = 0;
    int columns = 1;

    // Milliseconds of the range before `now`; 0 for All.
    static qint64 spanOf(HistoryRange range);
    // The window of a fixed range ending at `now`.
    static HistoryWindow ending(const QDateTime& now, HistoryRange range, int columns);
    // From the first to the last reading (All).
    static HistoryWindow between(qint64 firstMs, qint64 lastMs, int columns);

    // At least 1 ms, so that every reading of the span falls into a column.
    qint64 columnMs() const;
    // Column of a reading inside the window; the last instant joins the last column.
    int columnOf(qint64 ms) const;
    // The middle of a column, where its point is drawn.
    qint64 columnMiddleMs(int column) const;
    // The same as a chart's time: milliseconds since the epoch.
    double columnTime(int column) const;

    static qint64 wallMs(const QDateTime& time);
    static QDateTime fromWallMs(qint64 ms);
};

// The chart times of a window's columns, each converted once: turning a wall
// time into a local one costs more than reading a point.
class ColumnTimes
{
public:
    explicit ColumnTimes(const HistoryWindow& window) : m_window(window), m_times(window.columns, -1) {}
    double at(int column);

private:
    HistoryWindow m_window;
    QList<double> m_times;
};
