#pragma once

#include "FullChargeReminder.h"
#include "core/updates/MonitorOutput.h"
#include "core/records/Alarm.h"
#include "core/settings/AlarmSettings.h"

#include <QList>
#include <QMap>
#include <QObject>

struct CellTable;
struct ModuleReading;

// Decides from each reply what is out of the ordinary: a module state other
// than Normal, a charge outside 0-100 %, a cell state other than Normal, a
// module whose cells drift apart, a figure beyond a limit the owner set, a
// stack not fully charged for too long, a stack that stopped answering, a
// lost port. A condition raises its alarm
// once, when it first appears, and clears it when a later reply shows it gone
// (a figure: back by its limit's hysteresis).
class AlarmTracker : public QObject, public MonitorOutput
{
    Q_OBJECT
public:
    static constexpr int SilentPolls = 3;

    explicit AlarmTracker(QObject* parent = nullptr);

    // A monitored stack's module and cell tables, silences and port events.
    void take(const StackUpdate& update) override;

    // The rows of one module table ("unit" or "pwr"). Modules the reply does
    // not list keep their alarms: nothing new is known of them. Throws
    // AppError, after judging, when the day of a full charge cannot be kept.
    void moduleTable(const QList<ModuleReading>& rows, const QDateTime& now);
    // A cell table ("bat" or "bat N"). Only the cells it lists are judged:
    // a row it had to skip keeps its cell's alarms, a table without
    // readings keeps all.
    void cellTable(const CellTable& table, const QDateTime& now);
    // A module's cells may differ by this much; more raises an alarm. Judged
    // anew by the next cell table.
    void setCellSpreadMv(int millivolts) { m_options.cellSpreadMv = millivolts; }
    int cellSpreadMv() const { return m_options.cellSpreadMv; }
    // The spread, its hysteresis, the owner's limits and the days of the
    // full-charge reminder; judged anew by the next tables.
    void setOptions(const AlarmOptions& options);
    // Where the day of the last full charge is kept across restarts (read now).
    void setFullChargeFile(const QString& path);
    const FullChargeReminder& fullChargeReminder() const { return m_reminder; }
    // A poll ended: answered with a complete reply or not.
    void pollEnded(bool answered, const QDateTime& now);
    void portLost(const QString& reason, const QDateTime& now);
    void portOpened(const QDateTime& now);

    QList<Alarm> active() const { return m_active.values(); }
    int activeCount() const { return int(m_active.size()); }

    // A module table's state column that is not "Normal" (the base state's
    // ordinary working states aside).
    static bool isAlarmState(const QString& column, const QString& value);

signals:
    void raised(const Alarm& alarm);
    void cleared(const Alarm& alarm);
    void activeCountChanged(int count);

private:
    // Raises what is new among `seen`, clears the active alarms `inScope`
    // accepts that are not among them.
    template <typename Scope>
    void settle(const QList<Alarm>& seen, Scope inScope, const QDateTime& now);
    void raise(Alarm alarm, const QDateTime& now);
    void clear(const QString& key, const QDateTime& now);

    QMap<QString, Alarm> m_active; // by key
    QString m_stack;               // of the update being judged
    qint64 m_nextId = 1;
    int m_unanswered = 0;
    AlarmOptions m_options;
    FullChargeReminder m_reminder;
};
