#pragma once

#include <QDateTime>
#include <QString>

enum class AlarmKind {
    ModuleState,
    Percentage,
    CellState,
    CellSpread,
    SilentStack,
    PortLost,
    Limit,
    FullCharge
};

// One condition out of the ordinary, from when it was first seen until a later
// reply showed it gone.
struct Alarm
{
    // The widths the alarm table gives its columns; the texts are kept within
    // them in memory too, so a device that prints a long value cannot make
    // the alarm list grow beyond a bound.
    static constexpr int NameWidth = 41;
    static constexpr int TextWidth = 200;

    qint64 id = 0; // order of raising within the run; stored alarms keep theirs
    QString stack; // the stack it concerns; empty where none is known
    AlarmKind kind = AlarmKind::ModuleState;
    QString module; // empty for the stack or the line
    QString cell;   // empty but for cell alarms
    QString subject; // the column or quantity watched ("Volt.St", "AH %")
    QString what;    // what is wrong, in words
    QString value;  // the value that shows it
    QDateTime raised;
    QDateTime cleared; // invalid while active

    bool active() const { return !cleared.isValid(); }
    // Identifies the condition: the same key in the next reply is the same alarm.
    QString key() const;
    static QString kindName(AlarmKind kind);
    // Module, cell and subject cut to NameWidth, what and value to TextWidth.
    void keepWithinWidths();
};
