#pragma once

#include <QDateTime>

#include <optional>

// The energy into and out of the battery, integrated from the power of each
// poll by the trapezoid rule: between two polls the power is taken to move in
// a straight line, and a stretch where it changes sign is split where the
// line crosses zero. A stretch longer than three poll intervals (the console
// was silent, the logger stopped) is not integrated: nothing is known of it.
// Both totals only grow.
class EnergyMeter
{
public:
    static constexpr int LongestGapIntervals = 3;

    struct Totals
    {
        double chargedWh = 0;
        double dischargedWh = 0;
        bool operator==(const Totals&) const = default;
    };

    explicit EnergyMeter(int intervalS);

    // Goes on from these totals (those kept from an earlier run).
    void setTotals(const Totals& totals) { m_totals = totals; }
    const Totals& totals() const { return m_totals; }
    // The stack's power at `time`, positive while charging.
    void add(const QDateTime& time, double watts);
    // A poll without a power: the next one starts a new stretch.
    void breakChain() { m_last.reset(); }

private:
    struct Sample
    {
        qint64 ms;
        double watts;
    };

    qint64 m_longestGapMs;
    Totals m_totals;
    std::optional<Sample> m_last;
};
