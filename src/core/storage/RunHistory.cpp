#include "RunHistory.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

namespace {
// A unit name's share of the byte bound: the string and its place in the list.
constexpr qsizetype UnitNameBytes = 64;
} // namespace

double RunHistory::chargeOf(const Reading& reading)
{
    // Kept as a float; the device writes at most a few decimals, which this gives back as written.
    return std::round(double(reading.charge) * 1e4) / 1e4;
}

RunHistory::RunHistory(qsizetype byteLimit)
    : m_byteLimit(std::max<qsizetype>(byteLimit, qsizetype(64) * sizeof(Reading) + MaxUnits * UnitNameBytes)),
      m_capacity(std::size_t(m_byteLimit - MaxUnits * UnitNameBytes) / sizeof(Reading))
{
    // Reserved at once: a vector that doubles would take up to twice the bound.
    m_readings.reserve(m_capacity);
}

qsizetype RunHistory::bytes() const
{
    return qsizetype(m_readings.capacity() * sizeof(Reading)) + m_units.size() * UnitNameBytes;
}

int RunHistory::unitIndex(const QString& unit)
{
    const qsizetype at = m_units.indexOf(unit);
    if (at >= 0)
        return int(at);
    if (m_units.size() >= MaxUnits)
        return -1;
    // Names are short ("1" to "99"); a long one would not fit its share.
    m_units.append(unit.left(UnitNameBytes / 4));
    return int(m_units.size() - 1);
}

void RunHistory::add(const ModuleReading& record)
{
    double charge = 0;
    if (record.moduleText.isEmpty() || !record.created.isValid() || !readCharge(record.chargeText, &charge))
        return;
    const int unit = unitIndex(record.moduleText);
    if (unit < 0)
        return;
    if (m_readings.size() >= m_capacity)
        thin();
    m_readings.push_back({HistoryWindow::wallMs(record.created), float(charge), quint32(unit)});
}

void RunHistory::add(const QList<ModuleReading>& records)
{
    for (const ModuleReading& record : records)
        add(record);
}

void RunHistory::thin()
{
    // From the newest back: a reading stays when it is the newest of its unit
    // in its slice. Slices are powers of two aligned to the clock, so a slice
    // of a later thinning holds whole slices of an earlier one. Kept readings
    // move to the back in place: a second vector would double the bound.
    const qint64 newest = m_readings.back().wallMs;
    std::vector<std::pair<qint64, qint64>> lastSlice(m_units.size(), {0, -1});
    std::size_t keptFrom = m_readings.size();
    for (std::size_t at = m_readings.size(); at-- > 0;) {
        const Reading reading = m_readings[at];
        const qint64 age = std::max<qint64>(newest - reading.wallMs, 0);
        const qint64 sliceMs = qint64(std::bit_ceil(quint64(age / Resolution + 1)));
        const std::pair<qint64, qint64> slice{sliceMs, reading.wallMs / sliceMs};
        if (lastSlice[reading.unit] == slice)
            continue;
        lastSlice[reading.unit] = slice;
        m_readings[--keptFrom] = reading;
    }
    // At least a quarter is freed, so that thinning stays rare.
    keptFrom = std::max(keptFrom, m_readings.size() - (m_capacity - m_capacity / 4));
    m_readings.erase(m_readings.begin(), m_readings.begin() + std::ptrdiff_t(keptFrom));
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
    QHash<quint32, std::map<int, Latest>> columnsByUnit;
    for (const Reading& reading : m_readings) {
        if (reading.wallMs < window.fromMs || reading.wallMs > window.toMs)
            continue;
        auto& column = columnsByUnit[reading.unit];
        const auto [slot, added] =
            column.try_emplace(window.columnOf(reading.wallMs), Latest{reading.wallMs, 0});
        if (added || reading.wallMs >= slot->second.wallMs)
            slot->second = {reading.wallMs, chargeOf(reading)};
    }
    ColumnTimes times(window);
    for (auto unit = columnsByUnit.cbegin(); unit != columnsByUnit.cend(); ++unit) {
        UnitHistory history{m_units[unit.key()], {}};
        for (const auto& [column, latest] : unit.value())
            history.points.append(QPointF(times.at(column), latest.charge));
        result.units.append(std::move(history));
    }
    sortByUnit(result.units);
    return result;
}
