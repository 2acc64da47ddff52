#pragma once

#include "core/records/CellHealthTable.h"
#include "core/records/ModuleStats.h"
#include "core/records/SystemHealth.h"
#include "core/updates/MonitorOutput.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>

#include <optional>

// The latest health the console told: of the system ("pwrsys"), and per
// module its counters ("stat N") and its cells' health ("soh N"), each with
// when it was read. Memory only, for the run.
class LastHealth : public QObject, public MonitorOutput
{
    Q_OBJECT
public:
    struct Module
    {
        std::optional<ModuleStats> stats;
        QDateTime statsReadAt;
        std::optional<CellHealthTable> cells;
        QDateTime cellsReadAt;
    };

    explicit LastHealth(QObject* parent = nullptr);

    void take(const StackUpdate& update) override;

    bool isEmpty() const { return !m_system && m_modules.isEmpty(); }
    const std::optional<SystemHealth>& system() const { return m_system; }
    const QDateTime& systemReadAt() const { return m_systemReadAt; }
    // In ascending order.
    QList<int> modules() const { return m_modules.keys(); }
    Module module(int number) const { return m_modules.value(number); }

signals:
    void changed();

private:
    std::optional<SystemHealth> m_system;
    QDateTime m_systemReadAt;
    QMap<int, Module> m_modules;
};
