#pragma once

#include "ModuleState.h"
#include "MqttMessage.h"
#include "StackDevice.h"
#include "StackTopics.h"

#include <QList>

// Home Assistant's MQTT discovery configs for a module's sensors: voltage (V),
// current (A), temperature (°C) and charge (%), each read from the module's
// state message, grouped as one device per stack. Retained, so that Home
// Assistant finds them whenever it starts. A quantity the module's reading
// lacks gets no sensor.
class HomeAssistantDiscovery
{
public:
    static QList<MqttMessage> moduleSensors(const StackTopics& topics, const StackDevice& device,
                                            const ModuleState& state);
};
