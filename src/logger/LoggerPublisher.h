#pragma once

#include "core/mqtt/ModuleState.h"
#include "core/mqtt/MqttOptions.h"
#include "core/mqtt/StackDevice.h"
#include "core/mqtt/StackFigures.h"
#include "core/records/ModuleReading.h"
#include "core/updates/MonitorOutput.h"

#include <QList>
#include <QMap>
#include <QObject>

#include <memory>
#include <optional>

class MqttClient;
class StackPublisher;

// The logger's side of the broker: made once the stack's id is known (the
// topics and the last will name it), then keeps the latest of every module
// and of the stack at the broker. What is read before that is held, the
// latest only, and published once it can be. Without a broker it does nothing.
class LoggerPublisher : public QObject, public MonitorOutput
{
    Q_OBJECT
public:
    struct Settings
    {
        MqttOptions options; // broker empty: no publishing
        QString topicPrefix;
        QString discoveryPrefix;
    };

    // Throws AppError when the settings cannot work.
    LoggerPublisher(Settings settings, QObject* parent = nullptr);
    ~LoggerPublisher() override;

    bool enabled() const { return m_enabled; }
    // Starts publishing under this stack; later calls change nothing.
    void begin(const QString& stackId, const StackDevice& device);
    bool begun() const { return m_publisher != nullptr; }

    void publishModules(const QList<ModuleState>& modules);
    void publishStack(const StackFigures& figures);
    // A module table's modules, and with "stat" the stack's figures; the
    // health listings join them ("stat N": a module's cycles and health,
    // "pwrsys": the system's health).
    void take(const StackUpdate& update) override;

    // Says "offline" and leaves; stopped() follows (at once without a broker).
    void stop();
    // Module states handed to the broker's client, and messages it acknowledged.
    quint64 modulesPublished() const { return m_modulesPublished; }
    quint64 acknowledged() const;

signals:
    void event(const QString& line);
    void stopped();

private:
    Settings m_settings;
    bool m_enabled = false;
    std::unique_ptr<MqttClient> m_client;
    std::unique_ptr<StackPublisher> m_publisher;
    // The last module table, for the stack's module count.
    QList<ModuleReading> m_modules;
    // The latest "stat N" of each module, and the system's health.
    QMap<int, std::pair<std::optional<int>, std::optional<double>>> m_moduleHealth;
    std::optional<double> m_systemHealth;
    QList<ModuleState> m_heldModules;
    std::optional<StackFigures> m_heldFigures;
    quint64 m_modulesPublished = 0;
    bool m_stopping = false;
};
