#pragma once

#include "AlarmNotice.h"

#include <QList>
#include <QString>

// The words of a notification for people (ntfy, e-mail): a title that says
// what happened at a glance and one line per alarm.
class NoticeText
{
public:
    // "Alarm raised on stack S: what" for one, "3 alarms raised, 1 cleared
    // on stack S" for several.
    static QString title(const QList<AlarmNotice>& notices);
    // "raised 2026-12-16 12:00:05  module 1 cell 3: what (value)"
    static QString line(const AlarmNotice& notice);
    // The lines of all, one a line.
    static QString body(const QList<AlarmNotice>& notices);
    // Whether any of them is raised.
    static bool anyRaised(const QList<AlarmNotice>& notices);
};
