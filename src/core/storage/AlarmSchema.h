#pragma once

#include "core/records/Alarm.h"

#include <QList>
#include <QString>
#include <QVariant>

// The columns of the table VAVAVURIR_ALARMS: one row per alarm, its cleared
// time filled in when it clears.
enum class AlarmColumn {
    Id,
    Raised,
    Cleared,
    Kind,
    Module,
    Cell,
    Subject,
    What,
    Value,
    Key,
    Stack,
    RaisedOffset,
    ClearedOffset
};

// One column of a stored alarm and what each place calls it.
struct AlarmColumnDef
{
    // Offset: a time's offset from UTC in minutes, made from the time.
    enum class Type { Identifier, DateTime, Text, Offset };

    AlarmColumn column;
    Type type;
    QString sqlName;
    // Key in the file waiting for the database; empty: not kept there.
    QString waitingKey = {};
    // Characters a text keeps.
    int width = 0;
    QVariant (*value)(const Alarm&) = nullptr;
    void (*setValue)(Alarm&, const QVariant&) = nullptr;
};

// The one definition of a stored alarm's columns.
class AlarmSchema
{
public:
    static inline const QString Table = QStringLiteral("VAVAVURIR_ALARMS");

    static const QList<AlarmColumnDef>& columns();
    static const AlarmColumnDef& column(AlarmColumn column) { return columns()[int(column)]; }
    static QString sqlName(AlarmColumn column) { return AlarmSchema::column(column).sqlName; }
    // The text of a text column as the table keeps it, cut to its width.
    static QString text(const Alarm& alarm, AlarmColumn column);
    // The kind a stored kind name stands for; false for a name no kind has.
    static bool kindNamed(const QString& name, AlarmKind* kind);
};
