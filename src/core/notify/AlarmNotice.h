#pragma once

#include "core/records/Alarm.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One alarm raised or cleared on a stack, as the notifier sends it on.
struct AlarmNotice
{
    bool raised = true; // false: cleared
    QString stack;
    Alarm alarm;

    QString eventName() const { return raised ? QStringLiteral("raised") : QStringLiteral("cleared"); }
    // When it was raised or cleared.
    QDateTime time() const { return raised ? alarm.raised : alarm.cleared; }
};
Q_DECLARE_METATYPE(AlarmNotice)
