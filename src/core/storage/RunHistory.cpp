#include "RunHistory.h"

#include <QHash>
#include <algorithm>
#include <map>

RunHistory::RunHistory(int limit) : m_limit(std::max(limit, 1)) {}

void RunHistory::add(const UnitRecord& record)
{
    double charge = 0;
    if (record.unit.isEmpty() || !record.created.isValid() || !readCharge(record.coulomb, &charge))
        return;
    m_readings.push_back({record.unit, HistoryWindow::wallMs(record.created), charge});
    while (m_readings.size() > std::size_t(m_limit))
        m_readings.pop_front();
}

void RunHistory::add(const QList<UnitRecord>& records)
{
    for (const UnitRecord& record : records)
        add(record);
}

HistoryResult RunHistory::query(HistoryRange range, const QDateTime& now, int columns)
{
    HistoryResult result;
    if (range == HistoryRange::All) {
        if (m_readings.empty()) {
            result.window = HistoryWindow::ending(now, HistoryRange::LastDay, columns);
            return result;
        }
        const auto [first, last] =
            std::minmax_element(m_readings.begin(), m_readings.end(),
                                [](const Reading& a, const Reading& b) { return a.wallMs < b.wallMs; });
        result.window = HistoryWindow::between(first->wallMs, last->wallMs, columns);
    } else {
        result.window = HistoryWindow::ending(now, range, columns);
    }
    const HistoryWindow& window = result.window;

    // As the database does it: per unit and column the latest reading.
    struct Latest
    {
        qint64 wallMs;
        double charge;
    };
    QHash<QString, std::map<int, Latest>> columnsByUnit;
    for (const Reading& reading : m_readings) {
        if (reading.wallMs < window.fromMs || reading.wallMs > window.toMs)
            continue;
        auto& column = columnsByUnit[reading.unit];
        const auto [slot, added] =
            column.try_emplace(window.columnOf(reading.wallMs), Latest{reading.wallMs, reading.charge});
        if (!added && reading.wallMs >= slot->second.wallMs)
            slot->second = {reading.wallMs, reading.charge};
    }
    ColumnTimes times(window);
    for (auto unit = columnsByUnit.cbegin(); unit != columnsByUnit.cend(); ++unit) {
        UnitHistory history{unit.key(), {}};
        for (const auto& [column, latest] : unit.value())
            history.points.append(QPointF(times.at(column), latest.charge));
        result.units.append(std::move(history));
    }
    sortByUnit(result.units);
    return result;
}
