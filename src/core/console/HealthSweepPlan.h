#pragma once

#include <QList>
#include <QSet>
#include <QString>

// Which health listing a poll asks, if any. Every N minutes a round:
// "pwrsys", then "stat M" and "soh M" for each module the last module table
// listed, one listing a poll. A listing the console does not know ("pwrsys",
// "stat M" or "soh M" for any M) is left out for the rest of the run. Times
// are milliseconds of one steady clock, given by the caller.
class HealthSweepPlan
{
public:
    static constexpr int MaxIntervalMin = 1440;

    // Minutes between the starts of two rounds; 0 switches the rounds off.
    // Switched on, the first round starts with the next poll.
    void setInterval(int minutes);
    int interval() const { return m_intervalMin; }
    void setModules(const QList<int>& modules) { m_modules = modules; }
    // The console does not know `command`: its kind is not asked again.
    void giveUp(const QString& command);

    // The listing a poll starting at `nowMs` would ask, or an empty text.
    QString next(qint64 nowMs) const;
    // The same, counted as asked.
    QString take(qint64 nowMs);

private:
    QStringList round() const;

    int m_intervalMin = 0;
    QList<int> m_modules;
    QSet<QString> m_givenUp; // "pwrsys", "stat", "soh"
    bool m_started = false;
    qint64 m_startMs = 0;
    // The next listing of the running round; past its end the round is through.
    qsizetype m_position = 0;
};
