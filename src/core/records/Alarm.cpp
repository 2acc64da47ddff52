#include "Alarm.h"

#include <QStringList>

QString Alarm::key() const
{
    // A state that changes from one bad value to another is a new condition;
    // a figure that stays out of range is the same one.
    const bool state = kind == AlarmKind::ModuleState || kind == AlarmKind::CellState;
    return QStringList{kindName(kind), module, cell, subject, state ? value : QString()}.join(QLatin1Char('|'));
}

QString Alarm::kindName(AlarmKind kind)
{
    switch (kind) {
    case AlarmKind::ModuleState:
        return QStringLiteral("Module state");
    case AlarmKind::Percentage:
        return QStringLiteral("Charge out of range");
    case AlarmKind::CellState:
        return QStringLiteral("Cell state");
    case AlarmKind::CellSpread:
        return QStringLiteral("Cell spread");
    case AlarmKind::SilentStack:
        return QStringLiteral("Stack silent");
    case AlarmKind::PortLost:
        return QStringLiteral("Port lost");
    case AlarmKind::Limit:
        return QStringLiteral("Owner's limit");
    case AlarmKind::FullCharge:
        return QStringLiteral("Full charge due");
    }
    return QString();
}

void Alarm::keepWithinWidths()
{
    for (QString* name : {&stack, &module, &cell, &subject})
        name->truncate(NameWidth);
    for (QString* text : {&what, &value})
        text->truncate(TextWidth);
}
