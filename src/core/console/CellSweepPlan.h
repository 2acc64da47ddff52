#pragma once

#include <QList>
#include <QString>

#include <optional>

// Which cell listing a poll asks, if any. Every N minutes a sweep: "bat" on a
// console whose module table is "unit" (a high-voltage string lists all its
// cells at once), or "bat M" for each module the last "pwr" table listed, one
// per poll, so no poll waits for more than one listing. Times are
// milliseconds of one steady clock, given by the caller.
class CellSweepPlan
{
public:
    static constexpr int MaxIntervalMin = 1440;

    // Minutes between the starts of two sweeps; 0 switches the sweep off.
    // Switched on, the first sweep starts with the next poll.
    void setInterval(int minutes);
    int interval() const { return m_intervalMin; }
    // The modules of the last module table, by number; "bat M" asks these.
    void setModules(const QList<int>& modules) { m_modules = modules; }
    const QList<int>& modules() const { return m_modules; }
    // The console does not know its cell listing: no sweep for the rest of the run.
    void giveUp() { m_givenUp = true; }
    bool givenUp() const { return m_givenUp; }

    // The listing a poll starting at `nowMs` would ask, or an empty text.
    QString next(const QString& moduleTable, qint64 nowMs) const;
    // The same, counted as asked: the sweep moves on to its next module.
    QString take(const QString& moduleTable, qint64 nowMs);

private:
    bool due(qint64 nowMs) const;
    // The module the running "bat M" sweep asks next; none once it is through.
    std::optional<int> sweepModule() const;

    int m_intervalMin = 0;
    QList<int> m_modules;
    bool m_givenUp = false;
    bool m_started = false;
    qint64 m_startMs = 0;
    // The module a "bat M" sweep asked last: the next is the listed module
    // above it, so a table that gains or loses a module mid-sweep skips none.
    std::optional<int> m_lastAsked;
};
