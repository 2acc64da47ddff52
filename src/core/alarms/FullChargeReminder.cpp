/*
 * Keeps the date of the last full charge in memory and, given a path, in a file, and turns the
 * days since then into an alarm. judge() first moves the date if needed and then counts; a failed
 * write waits until takeProblem() fetches it.
 */
#include "FullChargeReminder.h"

#include "core/records/ModuleReading.h"
#include "ground/AppError.h"
#include "ground/WholeFileWriter.h"

#include <QFile>

FullChargeReminder::FullChargeReminder(const QString& file) : m_file(file)
{
    QFile kept(file);
    // A file that is missing or holds no ISO date leaves the day invalid, and judge() then starts
    // the count.
    if (!file.isEmpty() && kept.open(QIODevice::ReadOnly))
        m_lastFull = QDate::fromString(QString::fromLatin1(kept.readLine(64)).trimmed(), Qt::ISODate);
}

bool FullChargeReminder::isFull(const QList<ModuleReading>& rows)
{
    if (rows.isEmpty())
        return false;
    for (const ModuleReading& row : rows) {
        const bool fullState = row.column(QStringLiteral("Base.St"))
                                   .trimmed()
                                   .compare(QLatin1String("Full"), Qt::CaseInsensitive) == 0;
        if (!fullState && !(row.charge && *row.charge >= 100))
            return false;
    }
    return true;
}

std::optional<Alarm> FullChargeReminder::judge(const QList<ModuleReading>& rows, const QDateTime& now)
{
    const QDate today = now.date();
    if (isFull(rows) || !m_lastFull.isValid()) {
        if (m_lastFull != today)
            keep(today);
    }
    const qint64 since = m_lastFull.daysTo(today);
    // With 30 days and a full charge on 1 March, 30 March gives 29 and no alarm, 31 March gives 30
    // and the alarm.
    if (m_days <= 0 || since < m_days)
        return std::nullopt;
    Alarm alarm;
    alarm.kind = AlarmKind::FullCharge;
    alarm.subject = QStringLiteral("Full charge");
    alarm.what =
        QStringLiteral("No full charge for %1 days (since %2); charge the stack full so its cells balance")
            .arg(since)
            .arg(m_lastFull.toString(Qt::ISODate));
    alarm.value = QStringLiteral("%1 days").arg(since);
    return alarm;
}

void FullChargeReminder::keep(const QDate& day)
{
    // Set before writing, so the count is right even when the write fails.
    m_lastFull = day;
    if (m_file.isEmpty())
        return;
    try {
        WholeFileWriter(m_file).write(day.toString(Qt::ISODate).toLatin1() + '\n');
    } catch (const AppError& error) {
        m_problem = QStringLiteral("The day of the last full charge is not kept: %1").arg(error.text());
    }
}

std::optional<QString> FullChargeReminder::takeProblem()
{
    return std::exchange(m_problem, std::nullopt);
}
