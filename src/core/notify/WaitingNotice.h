#pragma once

#include "AlarmNotice.h"

#include <QStringList>

// A notice some channels have not delivered yet, by the kinds of those
// channels ("ntfy", "webhook", "e-mail"): what is kept for the next start.
struct WaitingNotice
{
    AlarmNotice notice;
    QStringList channels;
};
