#pragma once

#include "ReadingHistory.h"
#include "core/records/ModuleReading.h"

#include <QList>
#include <QStringList>
#include <vector>

// The charge readings of this run, for the history chart while the memory
// store (which keeps only the latest reply) is active. Bounded in bytes:
// once full, older readings are thinned to about one per unit for each of
// Resolution equal slices of their age (an hour ago: one per 3.5 s, a week
// ago: one per 10 minutes), which keeps a point in every pixel column of a
// chart up to Resolution columns wide; if that is not enough, the oldest go.
class RunHistory : public ReadingHistory
{
public:
    // About 4 MiB: a week of 16 units polled every 5 s thins to about 3 MiB.
    static constexpr qsizetype DefaultByteLimit = qsizetype(4) * 1024 * 1024;
    static constexpr int Resolution = 2048;
    // Unit names kept; readings of further units are left out.
    static constexpr int MaxUnits = 1024;

    explicit RunHistory(qsizetype byteLimit = DefaultByteLimit);

    // Keeps the reading's charge, if it is a number.
    void add(const ModuleReading& record);
    void add(const QList<ModuleReading>& records);
    int size() const { return int(m_readings.size()); }
    // What the readings and unit names take, never more than the limit.
    qsizetype bytes() const;
    qsizetype byteLimit() const { return m_byteLimit; }

    HistoryResult query(HistoryRange range, const QDateTime& now, int columns) override;

private:
    struct Reading
    {
        qint64 wallMs;
        float charge;
        quint32 unit; // in m_units
    };

    static double chargeOf(const Reading& reading);
    void thin();
    int unitIndex(const QString& unit);

    std::vector<Reading> m_readings; // in the order they came
    QStringList m_units;
    qsizetype m_byteLimit;
    std::size_t m_capacity;
};
