#pragma once

#include "core/records/Alarm.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct ModuleReading;

// Watches for the full charge the cells need now and then to balance: an
// alarm once the stack has not been full (every module at 100 %, or in the
// console's own full state) for a number of days, until it is full again.
// The day of the last full charge is kept in a file, so that a restart does
// not count anew; with none kept yet, the count starts at the first table.
class FullChargeReminder
{
public:
    // Keeps the day in `file`; with an empty path only while it runs.
    explicit FullChargeReminder(const QString& file = QString());

    // 0: no reminder.
    void setDays(int days) { m_days = days; }
    int days() const { return m_days; }
    // The day counted from; invalid before the first table.
    QDate lastFull() const { return m_lastFull; }

    // The reminder's alarm while one is due after this module table.
    std::optional<Alarm> judge(const QList<ModuleReading>& rows, const QDateTime& now);
    // What went wrong when the day was last kept, once; nothing when it was kept.
    std::optional<QString> takeProblem();

    // Every module listed is at 100 % or says it is full.
    static bool isFull(const QList<ModuleReading>& rows);

private:
    void keep(const QDate& day);

    QString m_file;
    int m_days = 30;
    QDate m_lastFull;
    std::optional<QString> m_problem;
};
