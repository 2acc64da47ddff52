#pragma once

#include "core/records/Alarm.h"
#include "core/replies/ReplyReading.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One event of a monitored stack, handed to every output of the monitor.
struct StackUpdate
{
    enum class Event {
        // A complete reply was read: `reading` says what it held.
        ReplyRead,
        // Nothing completed the reply to `command` within the silence time.
        ConsoleSilent,
        PortOpened,
        // The port went away; `text` says why.
        PortLost,
        // The alarm tracker raised or cleared `alarm`.
        AlarmRaised,
        AlarmCleared,
    };

    Event event = Event::ReplyRead;
    QString stack;
    QDateTime time;
    ReplyReading reading;
    QString command;
    QString text;
    Alarm alarm;

    // The reply's content of type T, or null (also for other events).
    template <typename T>
    const T* content() const
    {
        return event == Event::ReplyRead ? reading.get<T>() : nullptr;
    }
};
Q_DECLARE_METATYPE(StackUpdate)
