/*
 * Integrates the power between consecutive samples into two totals, with the last sample as the
 * link between calls.
 */
#include "EnergyMeter.h"

EnergyMeter::EnergyMeter(int intervalS) : m_longestGapMs(qint64(LongestGapIntervals) * intervalS * 1000) {}

void EnergyMeter::add(const QDateTime& time, double watts)
{
    const Sample sample{time.toMSecsSinceEpoch(), watts};
    // Replaced before the early returns, so a skipped stretch still leaves a start for the next
    // one.
    const std::optional<Sample> last = std::exchange(m_last, sample);
    if (!last)
        return;
    const qint64 gapMs = sample.ms - last->ms;
    // A clock set back, or a stretch nothing is known of.
    if (gapMs <= 0 || gapMs > m_longestGapMs)
        return;
    const double hours = double(gapMs) / 3'600'000.0;
    const double p1 = last->watts;
    const double p2 = sample.watts;
    double charged = 0;
    double discharged = 0;
    if (p1 >= 0 && p2 >= 0) {
        charged = (p1 + p2) / 2 * hours;
    } else if (p1 <= 0 && p2 <= 0) {
        discharged = -(p1 + p2) / 2 * hours;
    } else {
        // The straight line crosses zero at this share of the stretch.
        const double share = p1 / (p1 - p2);
        // From 300 W to -100 W over one hour the share is 0.75: 112.5 Wh charged and 12.5 Wh
        // discharged.
        const double first = p1 * share * hours / 2;
        const double second = p2 * (1 - share) * hours / 2;
        charged = p1 > 0 ? first : second;
        discharged = -(p1 > 0 ? second : first);
    }
    m_totals.chargedWh += charged;
    m_totals.dischargedWh += discharged;
}
