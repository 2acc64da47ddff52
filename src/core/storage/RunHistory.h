#pragma once

#include "ReadingHistory.h"
#include "UnitRecord.h"

#include <QList>
#include <deque>

// The charge readings of this run, for the history chart while the memory
// store (which keeps only the latest reply) is active. Bounded: the oldest
// readings give way once the limit is reached.
class RunHistory : public ReadingHistory
{
public:
    // A week of 16 units polled every 5 s.
    static constexpr int DefaultLimit = 16 * 17280 * 7;

    explicit RunHistory(int limit = DefaultLimit);

    // Keeps the reading's charge, if it is a number.
    void add(const UnitRecord& record);
    void add(const QList<UnitRecord>& records);
    int size() const { return int(m_readings.size()); }
    int limit() const { return m_limit; }

    HistoryResult query(HistoryRange range, const QDateTime& now, int columns) override;

private:
    struct Reading
    {
        QString unit;
        qint64 wallMs;
        double charge;
    };

    std::deque<Reading> m_readings;
    int m_limit;
};
