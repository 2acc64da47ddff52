#pragma once

#include "DiscoveryRecord.h"
#include "EnergyFile.h"
#include "EnergyMeter.h"
#include "HomeAssistantDiscovery.h"
#include "ModuleState.h"
#include "StackAvailability.h"
#include "StackDevice.h"
#include "StackFigures.h"

#include "core/records/Alarm.h"
#include "core/records/CellReading.h"
#include "core/records/ModuleReading.h"
#include "core/replies/UnitTableParser.h"
#include "core/updates/MonitorOutput.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class MqttSink;
struct CellTable;
struct StatValues;
struct ModuleStats;
struct SystemHealth;

// Tells Home Assistant all the logger knows of one stack, from the monitor's
// updates: the modules and the stack's totals every poll, the energy into and
// out of it, the cells of each listing, each module's cycles and health and
// the system's health where the console tells them, the alarms, and whether the console
// answers. What comes before begin() is kept (the latest of each) and sent
// once publishing starts. Discovery configs go out when something new is
// known (a module, a state, the device's details, cells, an alarm), each
// state after them.
class HomeAssistantOutput : public QObject, public MonitorOutput
{
    Q_OBJECT
public:
    struct Settings
    {
        int intervalS = 10;
        int cellIntervalMin = 0;
        // The energy totals and the record of configs published are kept here.
        QString stateDir;
        QString softwareVersion;
    };

    explicit HomeAssistantOutput(const Settings& settings, QObject* parent = nullptr);
    ~HomeAssistantOutput() override;

    // Reads the energy totals kept; says why where it cannot (event()).
    void start();
    // Publishing starts under `topics`, or goes on under these after the
    // stack's id changed: the configs of an id given up are removed.
    void begin(const StackTopics& topics, MqttSink& sink);
    bool begun() const { return m_sink != nullptr; }
    void take(const StackUpdate& update) override;
    // Home Assistant (re)started: every config and state again.
    void homeAssistantOnline();

    const EnergyMeter::Totals& energy() const { return m_meter.totals(); }
    // Module states of the tables read, handed to the sink.
    quint64 modulesPublished() const { return m_modulesPublished; }

signals:
    // One line for the journal.
    void event(const QString& line);

private:
    struct Cells
    {
        QDateTime readAt;
        QList<CellReading> readings;
    };
    struct ActiveAlarm
    {
        QString entityKey;
        Alarm alarm;
    };

    void moduleTable(TableKind kind, const QList<ModuleReading>& rows, const QDateTime& time);
    void stat(const StatValues& values, const QDateTime& time);
    void info(const QStringList& lines);
    // A module's counters ("stat N") and the system's health ("pwrsys"): their
    // entities once the console has given them.
    void moduleHealth(const ModuleStats& stats);
    void systemHealth(const SystemHealth& system, const QDateTime& time);
    void cells(const CellTable& table, const QDateTime& readAt);
    void alarm(const StackUpdate& update);
    void keepEnergy();
    bool problemOf(int module) const;
    std::optional<int> moduleOf(const Alarm& alarm) const;
    DiscoveryContext context() const;

    void publishAll();
    void publishDiscovery();
    void publishStackAvailability();
    void publishModules();
    void publishStack(const QDateTime& time);
    void publishCells(int module);
    void publishAlarms(const QDateTime& time);
    void publish(const QList<MqttMessage>& messages);
    void say(QString& last, const QString& text);

    Settings m_settings;
    std::optional<StackTopics> m_topics;
    MqttSink* m_sink = nullptr;
    StackAvailability m_availability;
    DiscoveryRecord m_record;
    EnergyFile m_energyFile;
    EnergyMeter m_meter;
    // What the energy file holds: all that is published of the energy.
    std::optional<EnergyMeter::Totals> m_keptEnergy;

    TableKind m_kind = TableKind::Unit;
    // Every module ever present, its last state, and whether the last table listed it.
    QMap<int, ModuleState> m_modules;
    // The latest "stat N" of each module: its cycles and health.
    QMap<int, std::pair<std::optional<int>, std::optional<double>>> m_health;
    QMap<int, bool> m_present;
    // The states seen of each state column, for its enum sensor.
    QMap<QString, QStringList> m_stateOptions;
    StackFigures m_figures;
    StackDevice m_device;
    QMap<int, Cells> m_cells;
    // By the tracker's key; the entities of every alarm raised in this run.
    QMap<QString, ActiveAlarm> m_active;
    QMap<QString, Alarm> m_alarmEntities;
    // The last module table, and the last time the stack's state changed.
    QDateTime m_lastTime;
    QDateTime m_stackTime;

    bool m_discoveryDue = true;
    QStringList m_configTopics;
    QStringList m_stateTopics;
    quint64 m_modulesPublished = 0;
    QString m_energyProblem;
    QString m_recordProblem;
};
