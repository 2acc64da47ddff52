/*
 * Holds the one table that says how each field of an alarm is named, cut, read and set when it is
 * stored. Other code loops over columns() to build its statements or calls text() for a single
 * value, so names and widths are not repeated there. kindNamed() turns a stored kind name back
 * into its enumerator.
 */
#include "AlarmSchema.h"

#include "ReadingSchema.h"

const QList<AlarmColumnDef>& AlarmSchema::columns()
{
    using T = AlarmColumnDef::Type;
    using C = AlarmColumn;
    // The entries must stand in the order of the AlarmColumn enumerators, because column() uses
    // the enumerator's number as an index: Stack is number 10 and so has to be the eleventh entry.
    // A column put in the wrong place would hand out another column's name and functions.
    static const QList<AlarmColumnDef> list = {
        {C::Id, T::Identifier, "ALARM_ID"},
        {C::Raised, T::DateTime, "RAISED", "raised", 0, [](const Alarm& a) { return QVariant(a.raised); },
         [](Alarm& a, const QVariant& v) { a.raised = v.toDateTime(); }},
        {C::Cleared, T::DateTime, "CLEARED", "cleared", 0, [](const Alarm& a) { return QVariant(a.cleared); },
         [](Alarm& a, const QVariant& v) { a.cleared = v.toDateTime(); }},
        {C::Kind, T::Text, "KIND", "kind", Alarm::NameWidth,
         [](const Alarm& a) { return QVariant(Alarm::kindName(a.kind)); },
         [](Alarm& a, const QVariant& v) { AlarmSchema::kindNamed(v.toString(), &a.kind); }},
        {C::Module, T::Text, "MODULE", "module", Alarm::NameWidth,
         [](const Alarm& a) { return QVariant(a.module); },
         [](Alarm& a, const QVariant& v) { a.module = v.toString(); }},
        {C::Cell, T::Text, "CELL", "alarm_cell", Alarm::NameWidth,
         [](const Alarm& a) { return QVariant(a.cell); },
         [](Alarm& a, const QVariant& v) { a.cell = v.toString(); }},
        {C::Subject, T::Text, "SUBJECT", "subject", Alarm::NameWidth,
         [](const Alarm& a) { return QVariant(a.subject); },
         [](Alarm& a, const QVariant& v) { a.subject = v.toString(); }},
        {C::What, T::Text, "WHAT", "what", Alarm::TextWidth, [](const Alarm& a) { return QVariant(a.what); },
         [](Alarm& a, const QVariant& v) { a.what = v.toString(); }},
        {C::Value, T::Text, "ALARM_VALUE", "value", Alarm::TextWidth,
         [](const Alarm& a) { return QVariant(a.value); },
         [](Alarm& a, const QVariant& v) { a.value = v.toString(); }},
        // Made from the others: found again by it, never read back.
        {C::Key, T::Text, "ALARM_KEY", {}, 400, [](const Alarm& a) { return QVariant(a.key()); }},
        {C::Stack, T::Text, "STACK", "stack", Alarm::NameWidth,
         [](const Alarm& a) { return QVariant(ReadingSchema::stackValue(a.stack)); },
         [](Alarm& a, const QVariant& v) { a.stack = v.toString(); }},
        {C::RaisedOffset,
         T::Offset,
         "RAISED_UTC_OFFSET",
         {},
         0,
         [](const Alarm& a) { return ReadingSchema::offsetOf(a.raised); }},
        {C::ClearedOffset,
         T::Offset,
         "CLEARED_UTC_OFFSET",
         {},
         0,
         [](const Alarm& a) { return ReadingSchema::offsetOf(a.cleared); }},
    };
    return list;
}

QString AlarmSchema::text(const Alarm& alarm, AlarmColumn column)
{
    const AlarmColumnDef& def = AlarmSchema::column(column);
    // For text columns only: Id has no value function to call, and the time and offset columns
    // have width 0, which would cut the text to nothing.
    const QString text = def.value(alarm).toString().left(def.width);
    // The stack's value function has applied stackValue() already; it is applied once more to the
    // text as cut.
    return def.column == AlarmColumn::Stack ? ReadingSchema::stackValue(text) : text;
}

bool AlarmSchema::kindNamed(const QString& name, AlarmKind* kind)
{
    // A new kind has to be added to this list too, or its stored name will not be recognised.
    for (const AlarmKind k :
         {AlarmKind::ModuleState, AlarmKind::Percentage, AlarmKind::CellState, AlarmKind::CellSpread,
          AlarmKind::SilentStack, AlarmKind::PortLost, AlarmKind::Limit, AlarmKind::FullCharge}) {
        if (Alarm::kindName(k) == name) {
            *kind = k;
            return true;
        }
    }
    // `*kind` is left untouched here, so an alarm filled from an unknown name keeps the kind it
    // had.
    return false;
}
